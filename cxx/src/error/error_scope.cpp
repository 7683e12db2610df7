// error_scope.cpp - ZvError, the scoped setting of the core's option word.
//
// A scope saves both words on entry and puts both back on exit, so scopes
// ended in reverse order of their creation leave the words as the outermost
// one found them.  zverr is the thread's own; zvopts is one unlocked word for
// the process, so scopes on different threads interfere through it.
#include <zarvo.h>
#include <zarvo.hpp>

static_assert(ZvError::zvBehaviorVerbose == ZV_VERBOSE && ZvError::zvBehaviorFatal == ZV_FATAL &&
                  ZvError::zvBehaviorDefault == (ZV_VERBOSE | ZV_FATAL),
              "behaviours are the core's option bits");

ZvError::ZvError(Behavior behavior) : saved_options(zvopts), saved_error(zverr) {
  zvopts = behavior;
}

ZvError::~ZvError() {
  zvopts = saved_options;
  zverr = saved_error;
}

int ZvError::get_err() { return zverr; }

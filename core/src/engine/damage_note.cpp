/*
 * Holds a string and a flag for each thread; the flag alone decides whether a note exists, so an
 * empty text counts.
 */
#include "engine/damage_note.h"

#include <utility>

namespace zarvo {
namespace internal {
namespace {

thread_local std::string t_note;
thread_local bool t_noted = false;

}  // namespace

void NoteDamage(std::string text) {
  t_note = std::move(text);
  t_noted = true;
}

const char* DamageNote() { return t_noted ? t_note.c_str() : nullptr; }

void ClearDamageNote() { t_noted = false; }

}  // namespace internal
}  // namespace zarvo

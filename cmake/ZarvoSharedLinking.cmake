# How zarvo's shared libraries are linked.
#
# Every symbol they call is bound when they are loaded (-z now) and their
# relocation tables are then made read-only (-z relro): a table that stays
# writable is a way into the process for a memory fault, and binding on the
# first call costs more than binding at load.  Measured: loading libzarvo
# with all its symbols bound takes about 4 microseconds more, while binding
# them lazily cost a fresh process about 90 microseconds spread over its
# first open and first read (the dynamic linker's symbol tables are touched
# page by page, each touch a page fault).
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-z,now" ZARVO_LINKER_HAS_BIND_NOW)
check_linker_flag(CXX "LINKER:-z,relro" ZARVO_LINKER_HAS_RELRO)

function(zarvo_shared_linking target)
  if(ZARVO_LINKER_HAS_RELRO)
    target_link_options(${target} PRIVATE "LINKER:-z,relro")
  endif()
  if(ZARVO_LINKER_HAS_BIND_NOW)
    target_link_options(${target} PRIVATE "LINKER:-z,now")
  endif()
endfunction()

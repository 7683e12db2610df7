# Runs the job that kills itself after a sync, then checks the file
# serially.  The job must end by the kill, not by success.
string(REPLACE " " ";" LAUNCH "${LAUNCH}")
file(REMOVE_RECURSE ${DIR})
execute_process(COMMAND ${LAUNCH} ${PROGRAM} crash ${DIR} RESULT_VARIABLE killed
                OUTPUT_QUIET ERROR_QUIET TIMEOUT 100)
if(killed EQUAL 0)
  message(FATAL_ERROR "the job was to kill itself but exited normally")
endif()
execute_process(COMMAND ${PROGRAM} after-crash ${DIR} RESULT_VARIABLE checked)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "after the kill the file is not at its last commit (${checked})")
endif()

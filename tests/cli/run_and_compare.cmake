# Runs PROGRAM with ARGS (a ;-list) and checks its exit status, its stdout against the file
# EXPECTED_STDOUT (when given) and its stderr against the regular expression STDERR_REGEX (when
# given). Used as: cmake -DPROGRAM=... -DARGS=... -DEXPECTED_RC=... -P run_and_compare.cmake
execute_process(COMMAND ${PROGRAM} ${ARGS}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc STREQUAL EXPECTED_RC)
  message(FATAL_ERROR "exit status ${rc}, expected ${EXPECTED_RC}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED EXPECTED_STDOUT)
  file(READ ${EXPECTED_STDOUT} expected)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "stdout differs from ${EXPECTED_STDOUT}:\n${out}")
  endif()
elseif(NOT out STREQUAL "")
  message(FATAL_ERROR "unexpected stdout:\n${out}")
endif()
if(DEFINED STDERR_REGEX)
  if(NOT err MATCHES "${STDERR_REGEX}")
    message(FATAL_ERROR "stderr does not match ${STDERR_REGEX}:\n${err}")
  endif()
elseif(NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected stderr:\n${err}")
endif()

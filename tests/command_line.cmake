# Runs a program with --version, --help and an unknown option, as a shell or a
# package's checks would, and checks what each prints and how it ends.
# -DPROGRAM=path -DNAME=name-it-prints -DVERSION=x.y.z
function(run_program)
  execute_process(COMMAND "${PROGRAM}" ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(fail)
  message(FATAL_ERROR "${NAME} ${ARGN}")
endfunction()

# No window system is needed to answer these.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

run_program(--version)
if(NOT status EQUAL 0)
  fail("--version ended with ${status}: ${err}")
endif()
if(NOT out STREQUAL "${NAME} ${VERSION}\n")
  fail("--version printed '${out}'")
endif()

foreach(help --help -h)
  run_program(${help})
  if(NOT status EQUAL 0)
    fail("${help} ended with ${status}: ${err}")
  endif()
  if(NOT out MATCHES "[Uu]sage: ${NAME} " OR NOT out MATCHES "--version")
    fail("${help} printed no usage listing --version: '${out}'")
  endif()
  if(NOT err STREQUAL "")
    fail("${help} wrote to standard error: '${err}'")
  endif()
endforeach()

run_program(--no-such-option)
if(NOT status EQUAL 2)
  fail("an unknown option ended with ${status}")
endif()
if(NOT out STREQUAL "" OR NOT err MATCHES "[Uu]sage: ${NAME} ")
  fail("an unknown option must print the usage on standard error only: '${out}' '${err}'")
endif()
message(STATUS "${NAME}: --version, --help and an unknown option behave")

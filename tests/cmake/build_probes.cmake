# Builds each layer probe on its own and checks the outcome: those named
# "allowed_..." must compile; every other must fail on its include, not for some
# other reason, so that a probe that stops compiling for an unrelated cause
# cannot pass for a kept layer.
set(failures "")
foreach(target IN LISTS PROBES)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(target MATCHES "_allowed_")
    if(NOT result EQUAL 0)
      string(APPEND failures "${target} should compile and did not:\n${out}\n")
    endif()
  elseif(result EQUAL 0)
    string(APPEND failures "${target} compiled: a lower layer reaches a higher one\n")
  elseif(NOT out MATCHES "No such file or directory|file not found")
    string(APPEND failures "${target} failed for another reason than its include:\n${out}\n")
  else()
    message(STATUS "${target}: refused as it must be")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()

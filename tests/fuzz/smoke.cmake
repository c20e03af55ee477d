# One bounded run of a fuzz target for CTest: RUNS inputs at most, SECONDS at most, starting from
# the committed corpus; an input that takes over 10 s counts as a hang. New inputs and a crashing
# input go to a fresh SCRATCH directory, so the committed corpus never changes and no earlier
# run's inputs are carried over.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
set(corpora ${SCRATCH})
if(IS_DIRECTORY ${CORPUS})
  list(APPEND corpora ${CORPUS})
endif()
execute_process(
  COMMAND ${TARGET} -runs=${RUNS} -max_total_time=${SECONDS} -seed=1 -timeout=10
          -artifact_prefix=${SCRATCH}/ ${corpora}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TARGET} stopped with ${result}; the input is in ${SCRATCH}")
endif()

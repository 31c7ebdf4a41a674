# Makes one manual page: scdoc reads the markup on standard input and writes roff on standard
# output. Run as cmake -DSCDOC=... -DSOURCE=page.1.scd -DPAGE=page.1 -P scdoc.cmake.
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${PAGE}.part RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${PAGE}.part)
  message(FATAL_ERROR "scdoc could not make ${PAGE} from ${SOURCE} (status ${status})")
endif()
file(RENAME ${PAGE}.part ${PAGE})

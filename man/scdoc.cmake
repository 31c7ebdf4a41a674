# Makes one manual page: scdoc reads the markup on standard input and writes roff on standard
# output. Run as cmake -DSCDOC=... -DSOURCE=page.1.scd -DPAGE=page.1 -P scdoc.cmake.
#
# scdoc turns hyphenation off before the page's .TH, which turns it back on: a driver who
# searches the page for a message must not find it broken into "sta-tus" or "di-rectory", so
# hyphenation goes off again right after .TH; and no line ends at the dash inside a word,
# so that an option reads --cfg-length, never "--cfg-" and "length" on the next line.
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_VARIABLE roff RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scdoc could not make ${PAGE} from ${SOURCE} (status ${status})")
endif()
string(REGEX REPLACE "\n(\\.TH [^\n]*)\n" "\n\\1\n.nh\n.cflags 0 -\n" roff "${roff}")
file(WRITE ${PAGE}.part "${roff}")
file(RENAME ${PAGE}.part ${PAGE})

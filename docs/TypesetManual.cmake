# Typesets the manual: pandoc with pdfroff, which moves the table of contents to
# the front and leaves the page it started on behind as a blank first page (only
# a page number on it); that page is dropped with ghostscript, links and outline
# kept. Called with PANDOC, PDFROFF, GS, PDFTOTEXT, FILTER (a Lua filter for the
# layout), OUT, INPUTS (a list) and PICTURES (the folder of the pictures as EPS,
# which the filter puts in place of the PNG files the chapters name).
set(ENV{QUILLO_MANUAL_PICTURES} "${PICTURES}")
execute_process(
  COMMAND ${PANDOC} ${INPUTS} --standalone --toc --toc-depth=2 --number-sections
          "--metadata=title-meta:Quillo User Manual" --lua-filter=${FILTER}
          --pdf-engine=${PDFROFF} -V papersize=a4 -o ${OUT}.untrimmed.pdf
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "pandoc could not typeset the manual")
endif()
execute_process(COMMAND ${PDFTOTEXT} -f 1 -l 1 ${OUT}.untrimmed.pdf -
  OUTPUT_VARIABLE first RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "pdftotext could not read the typeset manual")
endif()
string(REGEX REPLACE "[^0-9A-Za-z]" "" first "${first}")
if(first MATCHES "^[0-9ivxlc]*$")
  execute_process(COMMAND ${GS} -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sPageList=2-
                          -o ${OUT}.trimmed.pdf ${OUT}.untrimmed.pdf
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "ghostscript could not drop the manual's blank first page")
  endif()
  file(RENAME ${OUT}.trimmed.pdf ${OUT})
  file(REMOVE ${OUT}.untrimmed.pdf)
else()
  file(RENAME ${OUT}.untrimmed.pdf ${OUT})
endif()

# Extracts the message catalogue template from the sources.
#
#   cmake -DSOURCE_DIR=<checkout> -DXGETTEXT=<xgettext> -DMSGMERGE=<msgmerge>
#         -DVERSION=<version> -DSCRATCH=<file> -DMODE=update|check -P po/Pot.cmake
#
# update: rewrites po/polyvet.pot when its messages changed, then merges it
#         into every po/<language>.po of po/LINGUAS;
# check:  fails when po/polyvet.pot is not what the sources give.
# The creation date alone never counts as a change.

set(pot ${SOURCE_DIR}/po/polyvet.pot)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/check/*.cpp ${SOURCE_DIR}/check/*.h
     ${SOURCE_DIR}/kiv/*.cpp ${SOURCE_DIR}/kiv/*.h
     ${SOURCE_DIR}/ui/*.cpp ${SOURCE_DIR}/ui/*.h
     ${SOURCE_DIR}/cli/*.cpp ${SOURCE_DIR}/cli/*.h)
list(FILTER sources EXCLUDE REGEX "(^|/)(tests|fuzz)/")
list(SORT sources)

# Messages are wide literals handed to the message functions, and design
# texts marked with KivUIText. A message goes on over several lines with
# plain literals after the first: xgettext joins only those, and would
# extract a message continued with L"..." cut short, so such a source fails.
foreach(source IN LISTS sources)
  file(READ ${SOURCE_DIR}/${source} text)
  if(text MATCHES "\"[ \t\r\n]*(L|u8|u|U)\"")
    message(FATAL_ERROR "${source}: a string literal goes on with a prefixed one (${CMAKE_MATCH_1}\"...\"); "
                        "continue it with plain literals, which xgettext joins to the first")
  endif()
endforeach()

execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword
          --keyword=TranslateUIText:1 --keyword=TranslateUIPlural:1,2
          --keyword=FormatUIText:1 --keyword=FormatUIPlural:1,2 --keyword=KivUIText:1
          --flag=FormatUIText:1:c-format --flag=FormatUIPlural:1:c-format --flag=FormatUIPlural:2:c-format
          --flag=TranslateUIText:1:no-c-format --flag=KivUIText:1:no-c-format
          --add-comments=TRANSLATORS: --add-location=file
          --package-name=Polyvet --package-version=${VERSION} --copyright-holder=
          -o ${SCRATCH} ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed (${status})")
endif()

function(messages_of file out)
  set(text "")
  if(EXISTS ${file})
    file(READ ${file} text)
    string(REGEX REPLACE "\"POT-Creation-Date: [^\n]*\n" "" text "${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

messages_of(${SCRATCH} extracted)
messages_of(${pot} stored)

if(MODE STREQUAL "check")
  if(NOT extracted STREQUAL stored)
    message(FATAL_ERROR
      "po/polyvet.pot is out of date with the sources. Run\n"
      "  cmake --build --preset ci --target update-po\n"
      "then translate the new or changed entries in po/*.po.")
  endif()
  message(STATUS "po/polyvet.pot is up to date")
elseif(MODE STREQUAL "update")
  if(NOT extracted STREQUAL stored)
    file(COPY_FILE ${SCRATCH} ${pot})
    message(STATUS "Updated po/polyvet.pot")
  endif()
  file(STRINGS ${SOURCE_DIR}/po/LINGUAS languages REGEX "^[^#]")
  string(REGEX REPLACE "[ \t]+" ";" languages "${languages}")
  foreach(language IN LISTS languages)
    execute_process(
      COMMAND ${MSGMERGE} --quiet --update --backup=none --previous
              ${SOURCE_DIR}/po/${language}.po ${pot}
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "msgmerge failed for po/${language}.po (${status})")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "MODE must be update or check")
endif()

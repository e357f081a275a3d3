# Script mode (cmake -P): one GoogleTest program's cases as CTest tests that cannot pass unseen.
# A filter that matches nothing, or a case that skips, exits 0 in GoogleTest; these checks do not.
#
#   cmake -DCAZ=Suita.Caz -DRAPORT=<file> [-DRAPORT_PROGRAM=<the program's name for it>]
#         -P caz_gtest.cmake -- <command...>
#     runs <command> --gtest_filter=Suita.Caz --gtest_output=json:<RAPORT_PROGRAM>, and fails
#     unless the report holds exactly that one case, run to the end and passed.
#   cmake -DCAZURI="Suita.A;Suita.B" -P caz_gtest.cmake -- <command...>
#     fails unless <command> --gtest_list_tests names exactly the cases CAZURI lists.
cmake_minimum_required(VERSION 3.19)

set(_comanda "")
set(_dupa OFF)
math(EXPR _ultim "${CMAKE_ARGC} - 1")
foreach(_i RANGE 1 ${_ultim})
  if(_dupa)
    list(APPEND _comanda "${CMAKE_ARGV${_i}}")
  elseif(CMAKE_ARGV${_i} STREQUAL "--")
    set(_dupa ON)
  endif()
endforeach()
if(NOT _comanda)
  message(FATAL_ERROR "caz_gtest: nicio comandă după --")
endif()

if(DEFINED CAZURI)
  execute_process(COMMAND ${_comanda} --gtest_list_tests OUTPUT_VARIABLE _lista
                  RESULT_VARIABLE _cod)
  if(NOT _cod EQUAL 0)
    message(FATAL_ERROR "caz_gtest: --gtest_list_tests a ieșit cu ${_cod}")
  endif()
  # "Suita.\n  Caz\n  Caz  # GetParam() = ...\n": suites at the line start, cases indented.
  string(REPLACE "\r" "" _lista "${_lista}")
  string(REPLACE "\n" ";" _randuri "${_lista}")
  set(_gasite "")
  set(_suita "")
  foreach(_r IN LISTS _randuri)
    if(_r MATCHES "^([A-Za-z0-9_/]+)\\.")
      set(_suita "${CMAKE_MATCH_1}")
    elseif(_r MATCHES "^  ([A-Za-z0-9_/]+)")
      list(APPEND _gasite "${_suita}.${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(_lipsa ${_gasite})
  list(REMOVE_ITEM _lipsa ${CAZURI})
  set(_straine ${CAZURI})
  if(_gasite)
    list(REMOVE_ITEM _straine ${_gasite})
  endif()
  if(_lipsa OR _straine)
    message(FATAL_ERROR "caz_gtest: cazuri fără test CTest: ${_lipsa}; "
                        "teste CTest fără caz în program: ${_straine}")
  endif()
  list(LENGTH _gasite _n)
  message(STATUS "caz_gtest: toate cele ${_n} cazuri au câte un test CTest")
  return()
endif()

if(NOT DEFINED CAZ OR NOT DEFINED RAPORT)
  message(FATAL_ERROR "caz_gtest: lipsește CAZ sau RAPORT")
endif()
if(NOT DEFINED RAPORT_PROGRAM)
  set(RAPORT_PROGRAM "${RAPORT}")
endif()
file(REMOVE "${RAPORT}")
execute_process(COMMAND ${_comanda} --gtest_filter=${CAZ} --gtest_output=json:${RAPORT_PROGRAM}
                RESULT_VARIABLE _cod)
if(NOT _cod EQUAL 0)
  message(FATAL_ERROR "caz_gtest: ${CAZ}: programul a ieșit cu ${_cod}")
endif()
if(NOT EXISTS "${RAPORT}")
  message(FATAL_ERROR "caz_gtest: ${CAZ}: programul nu a scris raportul ${RAPORT}")
endif()
file(READ "${RAPORT}" _json)
string(JSON _teste ERROR_VARIABLE _e GET "${_json}" tests)
string(JSON _esecuri ERROR_VARIABLE _e GET "${_json}" failures)
if(_e OR NOT _teste EQUAL 1 OR NOT _esecuri EQUAL 0)
  message(FATAL_ERROR "caz_gtest: ${CAZ}: ${_teste} cazuri rulate (unul cerut), "
                      "${_esecuri} eșuate")
endif()
string(JSON _suita GET "${_json}" testsuites 0 name)
string(JSON _nume GET "${_json}" testsuites 0 testsuite 0 name)
string(JSON _rezultat GET "${_json}" testsuites 0 testsuite 0 result)
# A case that passed has no "failures" entry.
string(JSON _caderi ERROR_VARIABLE _fara GET "${_json}" testsuites 0 testsuite 0 failures)
if(NOT "${_suita}.${_nume}" STREQUAL CAZ OR NOT _rezultat STREQUAL "COMPLETED" OR NOT _fara)
  message(FATAL_ERROR "caz_gtest: ${CAZ}: a rulat ${_suita}.${_nume}, cu rezultatul ${_rezultat}")
endif()

# The kit for a real Windows machine: one zip with the Windows test programs, what they need beside
# them and ruleaza.cmd, which runs them all and writes one report. Windows build only:
#   cmake --build --preset windows --target trusa   ->   build/windows/vidovurodore-trusa.zip
if(NOT WIN32 OR NOT TARGET vidovurodore_test)
  return()
endif()

# Every unit test program of the Windows build, and the fake agent that the port-owner tests run.
set(_trusa_programe platforma_test actualizare_test fereastra_test vidovurodore_test publica_test
                    proxy_agent_test)
set(_trusa_dir ${CMAKE_BINARY_DIR}/trusa)
set(_trusa_zip ${CMAKE_BINARY_DIR}/vidovurodore-trusa.zip)

# cmd.exe reads its scripts with CR LF line ends.
foreach(_s ruleaza.cmd sistem.cmd)
  configure_file(${PROJECT_SOURCE_DIR}/scripts/trusa/${_s} ${CMAKE_BINARY_DIR}/trusa-surse/${_s}
                 @ONLY NEWLINE_STYLE CRLF)
endforeach()

set(_trusa_copii "")
foreach(_p ${_trusa_programe} agent_fals)
  list(APPEND _trusa_copii COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${_p}>
       ${_trusa_dir}/programe/)
endforeach()

add_custom_command(
  OUTPUT ${_trusa_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_trusa_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_trusa_dir}/programe
  ${_trusa_copii}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/trusa-surse/ruleaza.cmd
          ${CMAKE_BINARY_DIR}/trusa-surse/sistem.cmd ${_trusa_dir}/
  COMMAND ${CMAKE_COMMAND} -E rm -f ${_trusa_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${_trusa_dir} ${CMAKE_COMMAND} -E tar cf ${_trusa_zip}
          --format=zip ruleaza.cmd sistem.cmd programe
  DEPENDS ${_trusa_programe} agent_fals ${CMAKE_BINARY_DIR}/trusa-surse/ruleaza.cmd
          ${CMAKE_BINARY_DIR}/trusa-surse/sistem.cmd
  COMMENT "The kit for a real Windows machine: ${_trusa_zip}"
  VERBATIM)
add_custom_target(trusa DEPENDS ${_trusa_zip})

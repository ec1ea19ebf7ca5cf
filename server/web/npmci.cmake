# npm packages pinned by a folder's package-lock.json, installed at build time into a folder of
# the build tree: a fresh clone needs no step by hand, and the sources stay free of node_modules.
# Sets <stamp_var> to a file that is newer than the install; rules that use the packages depend on it.
find_program(VANTOREL_NPM npm)
if(NOT VANTOREL_NPM)
  message(FATAL_ERROR "npm not found: run scripts/install-deps.sh")
endif()

function(vantorel_npm_ci package_dir install_dir stamp_var)
  set(stamp ${install_dir}/npm-ci.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E copy ${package_dir}/package.json ${package_dir}/package-lock.json ${install_dir}
    # No install scripts: nothing may download beyond the pinned packages.
    COMMAND ${VANTOREL_NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    WORKING_DIRECTORY ${install_dir}
    DEPENDS ${package_dir}/package.json ${package_dir}/package-lock.json
    COMMENT "Installing the npm packages of ${package_dir}")
  set(${stamp_var} ${stamp} PARENT_SCOPE)
endfunction()

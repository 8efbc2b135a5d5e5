# twl_fill_xdg_data(<folder>): puts the installed fonts and translations under
# <folder> as the installer lays them out, for tests and benchmarks that name
# the folder as XDG_DATA_HOME.
function(twl_fill_xdg_data folder)
  foreach(installed .assets/.textv.1 .assets/.text2v.1 v3.15.0/0004_i18n.gz)
    get_filename_component(installed_name ${installed} NAME)
    configure_file(${PROJECT_SOURCE_DIR}/resources/plugin/${installed_name} ${folder}/Tarnwell/${installed} COPYONLY)
  endforeach()
endfunction()

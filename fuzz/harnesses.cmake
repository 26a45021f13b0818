# The fuzz harnesses, one per input that comes from outside: fuzz/<name>_fuzz.cpp
# with its seeds in fuzz/corpus/<name>/ and kept crash inputs in
# fuzz/regressions/<name>/. Shared by the fuzz build and the replay test.
set(CORVELA_FUZZ_HARNESSES
  config_document
  html_text
  http_headers
  index_dat
  inflate
  metadata
  mo_catalogue
  settings_xml
  storage
  update_list
  upgrader_arguments
  user_dat)

# What the harness's code links: QXUpgrader's parts stand alone.
function(corvela_fuzz_link target harness)
  if(harness MATCHES "^upgrader_")
    target_link_libraries(${target} PRIVATE qxupgrader_parts)
  else()
    target_link_libraries(${target} PRIVATE ${CORVELA_FUZZ_SUPPORT})
  endif()
endfunction()

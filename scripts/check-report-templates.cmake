# Fails the build when a default row of the template table or the restore list names a
# template file that templates/report does not ship. The names are the ".rmf" names of
# src/data/seed.cpp (defaultReports, defaultTemplateFiles); each lies in templates/report as
# the same name with ".xml".
#   cmake -DSOURCE_DIR=<checkout> -P scripts/check-report-templates.cmake
file(READ "${SOURCE_DIR}/src/data/seed.cpp" seed)
string(REGEX MATCHALL "\"[A-Za-z0-9_]+\\.rmf\"" names "${seed}")
list(REMOVE_DUPLICATES names)
list(LENGTH names count)
if(count LESS 40)
  message(FATAL_ERROR "check-report-templates: only ${count} template names found in src/data/seed.cpp")
endif()
set(missing)
foreach(quoted ${names})
  string(REGEX REPLACE "^\"(.*)\\.rmf\"$" "\\1" base "${quoted}")
  if(NOT EXISTS "${SOURCE_DIR}/templates/report/${base}.xml")
    list(APPEND missing "${base}.xml")
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " text)
  message(FATAL_ERROR "Template files named by the default template rows but not shipped in templates/report: ${text}")
endif()

# Run by CPack on the staged package trees before they are packed: every
# Debian package carries the changelog of its release beside its copyright
# file, compressed as Debian keeps it. The date is the build's, or
# SOURCE_DATE_EPOCH's for a reproducible package.

file(GLOB_RECURSE copyrights LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER copyrights INCLUDE REGEX "/share/doc/[^/]+/copyright$")
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
foreach(copyright IN LISTS copyrights)
  get_filename_component(doc_dir "${copyright}" DIRECTORY)
  get_filename_component(package "${doc_dir}" NAME)
  file(WRITE "${doc_dir}/changelog.Debian" "\
${package} (${version}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
  execute_process(COMMAND gzip -9nf "${doc_dir}/changelog.Debian" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot compress ${doc_dir}/changelog.Debian")
  endif()
endforeach()

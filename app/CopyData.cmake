# Copies the default Data folder SOURCE to DEST. Store files (*.nbi) are copied
# only when missing, so a build never replaces records; every file gets owner-only
# permissions, as the stores write them.
file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(f IN LISTS files)
  get_filename_component(dir ${DEST}/${f} DIRECTORY)
  if(f MATCHES "\\.nbi$" AND EXISTS ${DEST}/${f})
    continue()
  endif()
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${SOURCE}/${f} ${DEST}/${f})
  file(CHMOD ${DEST}/${f} PERMISSIONS OWNER_READ OWNER_WRITE)
endforeach()

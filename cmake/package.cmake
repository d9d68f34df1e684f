# make deb: a package for Debian that installs under /usr, its library dependencies found by
# dpkg-shlibdeps. The desktop's caches (file types, menu, icons) are refreshed by the triggers of
# the packages that own them. It holds what `make install` installs (each folder's install rules),
# the programs stripped.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME virn)
set(CPACK_PACKAGE_VENDOR "The VIRN developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "generalised Langton's Ant with many states, rules and ants")
set(CPACK_PACKAGE_DESCRIPTION "VIRN runs a generalised Langton's Ant: up to 16 cell states, the moves
L, R, F and B, and up to 200 ants of the same or different rules on one
field, over the trails of earlier runs. Runs are kept in a history that is
saved, loaded and replayed exactly. The package also holds virn-render,
which replays a history without a window into a picture or an animation
(and thumbnails for file managers), virn-atlas, which draws many rules
side by side, and virn-census, which sorts rules into highways, traps and
the rest.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The file types' database, and the tool that looks a file's type up in it where no desktop
# session runs (xdg-mime falls back on it; without it, file(1) knows no VIRN type).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, libfile-mimeinfo-perl")
include(CPack)

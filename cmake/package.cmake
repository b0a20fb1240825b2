# `cpack -G DEB` in a release build makes padloom_<version>_amd64.deb: both
# programs with their desktop files and manual pages, nothing of the tests, and
# Depends worked out from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME padloom)
set(CPACK_PACKAGE_VENDOR "The Padloom developers")
set(CPACK_PACKAGE_CONTACT "The Padloom developers <padloom@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the presets of a Trigger Finger pad controller")
set(CPACK_PACKAGE_DESCRIPTION
    "Padloom reads the 16 presets of a Trigger Finger USB MIDI pad controller, shows the
selected one as a drawing of the controller's surface and lets you edit every pad,
knob and fader. It writes presets back with every message confirmed and read back,
saves and loads .syx files, fills presets with a drum-kit layout and shows pad hits
and controller moves live. padloom-virtual-unit simulates the controller.")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/padloom/padloom)
set(CPACK_STRIP_FILES ON)
# Only what the install rules of the programs and data/ name; the tests install nothing.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them: OpenGL drivers and a font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, fonts-dejavu-core | fonts-freefont-ttf")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")
include(CPack)

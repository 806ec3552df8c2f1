# Warnings on for everything we compile, and each one stops the build: a plain
# `cmake --build` fails on a warning just as the test command does.
add_compile_options(-Wall -Wextra -Werror)
if(WIN32)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # Each program runs alone on a bare Windows.
  add_link_options(-static -static-libgcc -static-libstdc++)
  if(QV_RELEASE)
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
endif()
if(QV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QV_SANITIZE_THREAD)
  # Races in the threads of qvpm; scripts/test runs its tests with halt_on_error.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

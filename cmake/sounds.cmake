# The game's sounds, made at build time.
#
# bw_synth (tools/synth) synthesises every sound as a 44100 Hz 16-bit WAV into
# ${BW_ASSET_DIR}/Sounds, then measures what it wrote (length, level, silent
# ends, loop seams) and fails the build if a sound breaks a rule. The background
# music is written elsewhere in the build tree and encoded to
# ${BW_ASSET_DIR}/Sounds/BackgroundMusic.mp3 with lame. The sounds are made
# again only when bw_synth itself changes.
#
# Include after BW_ASSET_DIR is set. Provides the executable `bw_synth` and the
# target `sounds` (part of ALL).

if(NOT DEFINED BW_ASSET_DIR)
  message(FATAL_ERROR "sounds.cmake: set BW_ASSET_DIR before including this file")
endif()

find_program(BW_LAME_EXECUTABLE lame)
if(NOT BW_LAME_EXECUTABLE)
  message(FATAL_ERROR
    "lame not found: it encodes the background music to MP3. "
    "Install the Debian package \"lame\" (apt-get install lame).")
endif()

set(BW_SYNTH_DIR "${CMAKE_CURRENT_LIST_DIR}/../tools/synth")
add_executable(bw_synth
  "${BW_SYNTH_DIR}/main.cpp"
  "${BW_SYNTH_DIR}/catalogue.cpp"
  "${BW_SYNTH_DIR}/effects.cpp"
  "${BW_SYNTH_DIR}/music.cpp"
  "${BW_SYNTH_DIR}/check.cpp"
  "${BW_SYNTH_DIR}/wav.cpp")
target_compile_features(bw_synth PRIVATE cxx_std_20)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(bw_synth PRIVATE -Wall -Wextra -Wpedantic)
endif()

set(BW_SOUNDS_DIR "${BW_ASSET_DIR}/Sounds")
# The music WAV is only an intermediate: it stays out of the assets.
set(BW_MUSIC_WAV "${CMAKE_CURRENT_BINARY_DIR}/sounds_work/BackgroundMusic.wav")
set(BW_MUSIC_MP3 "${BW_SOUNDS_DIR}/BackgroundMusic.mp3")

set(BW_SOUND_WAVS
  test2.wav
  button.wav
  Incorrect.wav
  PunchHit.wav
  MetalHit.wav
  StampDown.wav
  Accomplishment.wav
  BombExplosion.wav
  AlarmLoop.wav)
list(TRANSFORM BW_SOUND_WAVS PREPEND "${BW_SOUNDS_DIR}/")

add_custom_command(
  OUTPUT ${BW_SOUND_WAVS} "${BW_MUSIC_WAV}"
  COMMAND bw_synth "${BW_SOUNDS_DIR}" "${BW_MUSIC_WAV}"
  COMMAND bw_synth --check "${BW_SOUNDS_DIR}" "${BW_MUSIC_WAV}"
  DEPENDS bw_synth
  COMMENT "Synthesising the game's sounds"
  VERBATIM)

# lame keeps its LAME/Xing tag, which tells gapless decoders how many frames of
# encoder delay and padding to drop, so the loop comes as close to seamless as
# MP3 allows. It writes to a temporary name first so a failed encode leaves no
# broken MP3 behind.
add_custom_command(
  OUTPUT "${BW_MUSIC_MP3}"
  COMMAND "${BW_LAME_EXECUTABLE}" --quiet --noreplaygain -V 2 "${BW_MUSIC_WAV}" "${BW_MUSIC_MP3}.part"
  COMMAND "${CMAKE_COMMAND}" -E rename "${BW_MUSIC_MP3}.part" "${BW_MUSIC_MP3}"
  DEPENDS "${BW_MUSIC_WAV}"
  COMMENT "Encoding the background music to MP3"
  VERBATIM)

add_custom_target(sounds ALL DEPENDS ${BW_SOUND_WAVS} "${BW_MUSIC_MP3}")

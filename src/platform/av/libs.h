// FFmpeg and FluidSynth are opened the first time a clip, a movie or a MIDI sequence needs
// them. Linked in, their ~160 libraries cost every start of the program and of its tools
// about 50 ms of symbol binding, paid even by a package that plays neither.
// Include after FFmpeg's and FluidSynth's headers: inside namespace av the names below are
// pointers into the loaded libraries and shadow the libraries' own declarations.
#pragma once
#include <string>

#define MRVX_FFMPEG_FUNCTIONS(X)                                                                           \
    X(av_dict_free) X(av_dict_set) X(av_find_best_stream) X(av_find_input_format) X(av_frame_alloc)           \
    X(av_frame_free) X(av_frame_get_buffer) X(av_frame_make_writable) X(av_frame_move_ref) X(av_frame_unref)  \
    X(av_guess_format) X(av_interleaved_write_frame) X(av_log_set_level) X(av_packet_alloc) X(av_packet_free) \
    X(av_packet_rescale_ts) X(av_packet_unref) X(av_read_frame) X(av_rescale_q) X(av_seek_frame)              \
    X(av_strerror) X(av_write_trailer) X(avcodec_alloc_context3) X(avcodec_find_encoder)                      \
    X(avcodec_find_encoder_by_name) X(avcodec_flush_buffers) X(avcodec_free_context) X(avcodec_get_name)      \
    X(avcodec_open2) X(avcodec_parameters_from_context) X(avcodec_parameters_to_context)                      \
    X(avcodec_receive_frame) X(avcodec_receive_packet) X(avcodec_send_frame) X(avcodec_send_packet)           \
    X(avformat_alloc_output_context2) X(avformat_close_input) X(avformat_find_stream_info)                    \
    X(avformat_free_context) X(avformat_new_stream) X(avformat_open_input) X(avformat_query_codec)            \
    X(avformat_write_header) X(avio_closep) X(avio_open)

#define MRVX_SWSCALE_FUNCTIONS(X) X(sws_freeContext) X(sws_getCachedContext) X(sws_getContext) X(sws_scale)

#define MRVX_FLUIDSYNTH_FUNCTIONS(X)                                                                     \
    X(delete_fluid_audio_driver) X(delete_fluid_player) X(delete_fluid_settings) X(delete_fluid_synth)     \
    X(fluid_player_add) X(fluid_player_get_status) X(fluid_player_join) X(fluid_player_play)               \
    X(fluid_player_seek) X(fluid_player_stop) X(fluid_set_log_function) X(fluid_settings_setnum)           \
    X(fluid_settings_setstr) X(fluid_synth_all_notes_off) X(fluid_synth_sfload) X(new_fluid_audio_driver)  \
    X(new_fluid_player) X(new_fluid_settings) X(new_fluid_synth)

namespace av {

#define MRVX_DECLARE_LIBRARY_FUNCTION(name) extern decltype(&::name) name;
#ifdef AVFORMAT_AVFORMAT_H
MRVX_FFMPEG_FUNCTIONS(MRVX_DECLARE_LIBRARY_FUNCTION)
#endif
#ifdef SWSCALE_SWSCALE_H
MRVX_SWSCALE_FUNCTIONS(MRVX_DECLARE_LIBRARY_FUNCTION)
#endif
#ifdef _FLUIDSYNTH_H
MRVX_FLUIDSYNTH_FUNCTIONS(MRVX_DECLARE_LIBRARY_FUNCTION)
#endif
#undef MRVX_DECLARE_LIBRARY_FUNCTION

// Opens the libraries once per process and fills the pointers above; false with the
// loader's reason in error when they are missing or lack a function.
bool LoadFfmpeg(std::string& error);
bool LoadFluidSynth(std::string& error);

}  // namespace av

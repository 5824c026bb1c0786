// Movies encoded with libavcodec and written with libavformat, frame by frame from the
// caller's surface rows; libswscale turns them into the encoder's 4:2:0 layout.
#include "platform/av/av.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/av/libs.h"

namespace av {

// Owns every FFmpeg object of one movie being written; FreeMovie releases them all, including when
// OpenMovie stops partway, so any member may still be null.
struct Movie {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    AVPixelFormat source = AV_PIX_FMT_BGR0;
    // Counts frames sent, in the codec's time base of 1/fps: at 30 fps the 45th frame (pts 45) is
    // shown at 1.5 s.
    int64_t next_pts = 0;
};

static std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Xrgb8888 leaves the switch and reaches the BGR0 return, so the fourth byte of each pixel is read
// but ignored.
static AVPixelFormat SourceFormat(Pixels p) {
    switch (p) {
    case Pixels::Bgr888: return AV_PIX_FMT_BGR24;
    case Pixels::Rgb565: return AV_PIX_FMT_RGB565LE;
    case Pixels::Xrgb8888: break;
    }
    return AV_PIX_FMT_BGR0;   // little-endian 0xXXRRGGBB words; the top byte is not alpha
}

// libx264 when it is there; MPEG-4 part 2 is FFmpeg's own and always is.
static const AVCodec* MovieEncoder() {
    // Returns null when neither encoder exists; OpenMovie and MovieCodecName both check for that.
    if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) return x264;
    return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
}

// Gives "none" when FFmpeg cannot be loaded as well as when no encoder is found, so it never
// reports an error.
std::string MovieCodecName() {
    std::string error;
    if (!LoadFfmpeg(error)) return "none";
    const AVCodec* c = MovieEncoder();
    return c ? avcodec_get_name(c->id) : "none";
}

// The I/O context is closed by hand because avformat_free_context does not close it.
static void FreeMovie(Movie* m) {
    if (!m) return;
    sws_freeContext(m->sws);
    av_frame_free(&m->frame);
    av_packet_free(&m->packet);
    avcodec_free_context(&m->codec);
    if (m->format) {
        if (m->format->pb) avio_closep(&m->format->pb);
        avformat_free_context(m->format);
    }
    delete m;
}

void AbandonMovie(Movie* movie) { FreeMovie(movie); }

// Writes every packet the encoder has ready.
static bool Drain(Movie* m, std::string& error) {
    // Stops at EAGAIN, when the encoder wants more frames, or at EOF, after FinishMovie's flush
    // has emptied it. Both count as success.
    for (;;) {
        const int got = avcodec_receive_packet(m->codec, m->packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) {
            error = "encoding failed (" + ErrorText(got) + ")";
            return false;
        }
        // Packets come out in 1/fps ticks, but avformat_write_header may have given the stream
        // another time base: at 25 fps, pts 50 becomes 25600 under 1/12800.
        av_packet_rescale_ts(m->packet, m->codec->time_base, m->stream->time_base);
        m->packet->stream_index = m->stream->index;
        const int written = av_interleaved_write_frame(m->format, m->packet);
        // The packet is released before the write result is checked, so it is reusable on both
        // paths.
        av_packet_unref(m->packet);
        if (written < 0) {
            error = "cannot write the movie (" + ErrorText(written) + ")";
            return false;
        }
    }
}

Movie* OpenMovie(const std::string& path, const std::string& container_name, int width, int height, int fps,
                 Pixels format, std::string& error) {
    // YUV420P keeps chroma at half size in each direction, so odd sizes are refused before
    // anything is allocated.
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || fps <= 0) {
        error = "a movie needs an even, positive size and a positive frame rate";
        return nullptr;
    }
    if (!LoadFfmpeg(error)) return nullptr;
    const AVOutputFormat* container = av_guess_format(nullptr, container_name.c_str(), nullptr);
    if (!container) {
        error = "no movie format goes by that name's extension (use .mp4)";
        return nullptr;
    }
    const AVCodec* encoder = MovieEncoder();
    if (!encoder) {
        error = "this FFmpeg has neither an H.264 nor an MPEG-4 encoder";
        return nullptr;
    }
    // Only 1 means the container can hold this codec; 0 and a negative "unknown" are both refused.
    if (avformat_query_codec(container, encoder->id, FF_COMPLIANCE_NORMAL) != 1) {
        error = std::string("the ") + container->name + " format cannot hold " + avcodec_get_name(encoder->id) +
                " video (use .mp4)";
        return nullptr;
    }

    // The encoder's banner and statistics would bury the caller's progress line.
    av_log_set_level(AV_LOG_ERROR);
    auto* m = new Movie;
    m->source = SourceFormat(format);
    // With the container given, path only names the output here; the file itself is created later
    // by avio_open.
    int rc = avformat_alloc_output_context2(&m->format, container, nullptr, path.c_str());
    if (rc < 0 || !m->format) {
        error = "cannot start the movie (" + ErrorText(rc) + ")";
        FreeMovie(m);
        return nullptr;
    }
    m->stream = avformat_new_stream(m->format, nullptr);
    m->codec = avcodec_alloc_context3(encoder);
    m->frame = av_frame_alloc();
    m->packet = av_packet_alloc();
    if (!m->stream || !m->codec || !m->frame || !m->packet) {
        error = "out of memory";
        FreeMovie(m);
        return nullptr;
    }
    AVCodecContext* c = m->codec;
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    // Puts a keyframe at least every two seconds, for example every 60 frames at 30 fps.
    c->gop_size = fps * 2;
    if (encoder->id == AV_CODEC_ID_MPEG4) {
        // MPEG-4 part 2 has no rate control by quality worth the name; a fixed quantiser keeps
        // it sharp enough for rendered scenes.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        // Sets a fixed quantiser of 3, expressed in the encoder's lambda units.
        c->global_quality = FF_QP2LAMBDA * 3;
    }
    // Containers such as MP4 want the codec setup once in their header instead of in the stream.
    if (m->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(c, encoder, nullptr);
    if (rc < 0) {
        error = "cannot start the encoder (" + ErrorText(rc) + ")";
        FreeMovie(m);
        return nullptr;
    }
    // Set before the header is written; the muxer may still change it, which is why Drain
    // rescales.
    m->stream->time_base = c->time_base;
    m->stream->avg_frame_rate = c->framerate;
    rc = avcodec_parameters_from_context(m->stream->codecpar, c);
    // The rc >= 0 chain makes one message cover both a failed parameter copy and a failed create.
    if (rc >= 0) rc = avio_open(&m->format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        error = "cannot create the file (" + ErrorText(rc) + ")";
        FreeMovie(m);
        return nullptr;
    }
    rc = avformat_write_header(m->format, nullptr);
    if (rc < 0) {
        error = "cannot write the movie's header (" + ErrorText(rc) + ")";
        FreeMovie(m);
        return nullptr;
    }

    // One frame buffer is allocated here and reused for every AddMovieFrame call.
    m->frame->format = c->pix_fmt;
    m->frame->width = width;
    m->frame->height = height;
    rc = av_frame_get_buffer(m->frame, 0);
    // Input and output sizes match, so the scaler only changes the pixel layout and subsamples the
    // chroma.
    m->sws = sws_getContext(width, height, m->source, width, height, c->pix_fmt, SWS_BILINEAR, nullptr, nullptr,
                            nullptr);
    if (rc < 0 || !m->sws) {
        error = "cannot convert frames for the encoder";
        FreeMovie(m);
        return nullptr;
    }
    return m;
}

// bits must hold codec-height rows of pitch bytes, top row first, in the format given to
// OpenMovie. The encoder may delay output, so packets written here can belong to earlier frames.
bool AddMovieFrame(Movie* m, const uint8_t* bits, int pitch, std::string& error) {
    // The encoder may still hold the previous frame's buffers.
    int rc = av_frame_make_writable(m->frame);
    if (rc < 0) {
        error = "out of memory";
        return false;
    }
    const uint8_t* planes[1] = {bits};
    const int pitches[1] = {pitch};
    sws_scale(m->sws, planes, pitches, 0, m->codec->height, m->frame->data, m->frame->linesize);
    m->frame->pts = m->next_pts++;
    rc = avcodec_send_frame(m->codec, m->frame);
    if (rc < 0) {
        error = "encoding failed (" + ErrorText(rc) + ")";
        return false;
    }
    return Drain(m, error);
}

bool FinishMovie(Movie* m, std::string& error) {
    // A null frame switches the encoder to draining, so Drain then writes every delayed packet
    // until EOF.
    bool ok = avcodec_send_frame(m->codec, nullptr) >= 0 && Drain(m, error);
    if (ok) {
        const int rc = av_write_trailer(m->format);
        if (rc < 0) {
            error = "cannot finish the movie (" + ErrorText(rc) + ")";
            ok = false;
        }
    } else if (error.empty()) {
        error = "the encoder cannot be drained";
    }
    // pb->error catches write failures that earlier buffered writes could not report.
    if (m->format->pb) {
        if (ok && m->format->pb->error < 0) {
            error = "cannot write the movie (" + ErrorText(m->format->pb->error) + ")";
            ok = false;
        }
        // Closing flushes what is still buffered, which can fail too (a full disk).
        if (avio_closep(&m->format->pb) < 0 && ok) {
            error = "cannot write the movie";
            ok = false;
        }
    }
    // Runs on every path, so m must not be used after FinishMovie returns, whatever the result.
    FreeMovie(m);
    return ok;
}

}  // namespace av

// AVI clips decoded with libavformat, libavcodec and libswscale on a worker thread per
// clip. The renderer asks for a frame and copies whatever frame is finished; only the
// worker touches FFmpeg after the open, so the two share nothing but the handover below.
#include "platform/av/av.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/av/libs.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace av {

// Larger frames are refused: a hostile header must not make us allocate gigabytes.
constexpr int kMaxSide = 4096;
// A wanted frame further ahead than this is reached by seeking rather than decoding on.
constexpr int kSeekAhead = 32;

struct Clip {
    // Worker-only state.
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* last = nullptr;          // newest decoded frame not yet shown, for the clip's end
    SwsContext* sws = nullptr;
    int stream = -1;
    AVRational frame_rate{};          // frames per second
    int64_t first_pts = 0;
    int next_index = 0;               // index of the frame the decoder gives next; -1 unknown
    bool at_end = false;
    std::vector<uint8_t> scratch;
    ClipInfo info;
    Pixels pixels = Pixels::Xrgb8888;
    int bytes_per_pixel = 4;

    // Handover, under lock.
    std::mutex lock;
    std::condition_variable wake, done;
    int wanted = -1, finished = -1;   // frame asked for, request last handled
    bool working = false, stop = false;
    std::vector<uint8_t> ready;       // tight rows, top row first
    int ready_index = -1;

    std::thread worker;
};

static std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

static AVPixelFormat TargetFormat(Pixels p) {
    switch (p) {
    case Pixels::Bgr888: return AV_PIX_FMT_BGR24;
    case Pixels::Rgb565: return AV_PIX_FMT_RGB565LE;
    case Pixels::Xrgb8888: break;
    }
    return AV_PIX_FMT_BGRA;   // little-endian 0xAARRGGBB words
}

static void FreeDecoder(Clip* c) {
    sws_freeContext(c->sws);
    av_frame_free(&c->frame);
    av_frame_free(&c->last);
    av_packet_free(&c->packet);
    avcodec_free_context(&c->codec);
    avformat_close_input(&c->format);
}

// Index of a decoded frame in the clip's own frame numbering.
static int FrameIndex(Clip* c, const AVFrame* f) {
    int64_t ts = f->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = f->pts;
    if (ts == AV_NOPTS_VALUE) return c->next_index >= 0 ? c->next_index : 0;
    const AVRational tb = c->format->streams[c->stream]->time_base;
    return int(av_rescale_q(ts - c->first_pts, tb, av_inv_q(c->frame_rate)));
}

// Converts a decoded frame into scratch and hands it over as the newest frame.
static void Publish(Clip* c, const AVFrame* f, int index) {
    const int w = c->info.width, h = c->info.height;
    c->sws = sws_getCachedContext(c->sws, f->width, f->height, AVPixelFormat(f->format), w, h,
                                  TargetFormat(c->pixels), SWS_POINT, nullptr, nullptr, nullptr);
    if (!c->sws) return;
    uint8_t* dst[4] = {c->scratch.data(), nullptr, nullptr, nullptr};
    int pitch[4] = {w * c->bytes_per_pixel, 0, 0, 0};
    sws_scale(c->sws, f->data, f->linesize, 0, f->height, dst, pitch);
    if (c->pixels == Pixels::Xrgb8888)
        for (size_t i = 3; i < c->scratch.size(); i += 4) c->scratch[i] = 0xFF;
    std::lock_guard<std::mutex> hold(c->lock);
    c->ready.swap(c->scratch);
    c->ready_index = index;
    c->scratch.resize(c->ready.size());
}

static void Seek(Clip* c, int target) {
    AVStream* s = c->format->streams[c->stream];
    const int64_t ts = c->first_pts + av_rescale_q(target, av_inv_q(c->frame_rate), s->time_base);
    av_seek_frame(c->format, c->stream, ts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(c->codec);
    av_frame_unref(c->last);
    c->next_index = -1;
    c->at_end = false;
}

// Decodes on until frame target (or the first frame after it) is out, then publishes it.
// At the clip's end the last frame decoded stands in for the ones that never come.
static void DecodeTo(Clip* c, int target) {
    if (c->ready_index == target) return;
    if (c->at_end || c->next_index < 0 || target < c->next_index || target > c->next_index + kSeekAhead)
        Seek(c, target);
    bool flushed = false;
    for (;;) {
        int r = avcodec_receive_frame(c->codec, c->frame);
        if (r == 0) {
            const int index = FrameIndex(c, c->frame);
            c->next_index = index + 1;
            if (index >= target) {
                Publish(c, c->frame, index);
                av_frame_unref(c->frame);
                av_frame_unref(c->last);
                return;
            }
            av_frame_unref(c->last);
            av_frame_move_ref(c->last, c->frame);
            continue;
        }
        if (r == AVERROR_EOF) break;
        if (r != AVERROR(EAGAIN) || flushed) break;
        r = av_read_frame(c->format, c->packet);
        if (r < 0) {
            // End of file (or a damaged tail): drain what the decoder still holds.
            avcodec_send_packet(c->codec, nullptr);
            flushed = true;
            continue;
        }
        if (c->packet->stream_index == c->stream) avcodec_send_packet(c->codec, c->packet);
        av_packet_unref(c->packet);
    }
    c->at_end = true;
    if (c->last->format >= 0 && c->last->width > 0) {
        Publish(c, c->last, c->next_index > 0 ? c->next_index - 1 : 0);
        av_frame_unref(c->last);
    }
}

static void Work(Clip* c) {
    for (;;) {
        int target;
        {
            std::unique_lock<std::mutex> hold(c->lock);
            c->wake.wait(hold, [c] { return c->stop || (c->wanted >= 0 && c->wanted != c->finished); });
            if (c->stop) return;
            target = c->wanted;
            c->working = true;
        }
        DecodeTo(c, target);
        {
            std::lock_guard<std::mutex> hold(c->lock);
            c->finished = target;
            c->working = false;
        }
        c->done.notify_all();
    }
}

static Clip* Fail(Clip* c, std::string& error, const std::string& why) {
    error = why;
    FreeDecoder(c);
    delete c;
    return nullptr;
}

Clip* OpenClip(const std::string& path, Pixels format, ClipInfo& info, std::string& error) {
    if (!LoadFfmpeg(error)) return nullptr;
    av_log_set_level(AV_LOG_FATAL);
    auto* c = new Clip;
    c->pixels = format;
    c->bytes_per_pixel = format == Pixels::Xrgb8888 ? 4 : format == Pixels::Bgr888 ? 3 : 2;
    // The AVI reader only, and local files only: a file named .avi must not make FFmpeg
    // follow a playlist or open anything else.
    const AVInputFormat* avi = av_find_input_format("avi");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int r = avformat_open_input(&c->format, path.c_str(), avi, &options);
    av_dict_free(&options);
    if (r < 0) return Fail(c, error, "not an AVI file (" + ErrorText(r) + ")");
    if ((r = avformat_find_stream_info(c->format, nullptr)) < 0)
        return Fail(c, error, "unreadable stream headers (" + ErrorText(r) + ")");
    const AVCodec* decoder = nullptr;
    c->stream = av_find_best_stream(c->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (c->stream < 0) return Fail(c, error, "no video stream");
    if (!decoder) return Fail(c, error, "no decoder for the video stream");
    AVStream* s = c->format->streams[c->stream];
    const int w = s->codecpar->width, h = s->codecpar->height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return Fail(c, error, "frame size " + std::to_string(w) + " x " + std::to_string(h) + " out of range");
    // The stream header's rate and scale are the inverse of the stream's time base.
    AVRational rate = av_inv_q(s->time_base);
    if (rate.num <= 0 || rate.den <= 0) rate = s->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) return Fail(c, error, "no frame rate");
    c->frame_rate = rate;
    int64_t length = s->nb_frames;
    if (length <= 0 && s->duration > 0) length = av_rescale_q(s->duration, s->time_base, av_inv_q(rate));
    if (length <= 0 || length > INT32_MAX) return Fail(c, error, "no frames");
    c->first_pts = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;

    c->codec = avcodec_alloc_context3(decoder);
    if (!c->codec) return Fail(c, error, "out of memory");
    avcodec_parameters_to_context(c->codec, s->codecpar);
    c->codec->thread_count = 1;
    if ((r = avcodec_open2(c->codec, decoder, nullptr)) < 0)
        return Fail(c, error, "cannot start the decoder (" + ErrorText(r) + ")");
    c->packet = av_packet_alloc();
    c->frame = av_frame_alloc();
    c->last = av_frame_alloc();
    if (!c->packet || !c->frame || !c->last) return Fail(c, error, "out of memory");

    c->info.width = w;
    c->info.height = h;
    c->info.rate = uint32_t(rate.num);
    c->info.scale = uint32_t(rate.den);
    c->info.start = 0;
    c->info.length = int32_t(length);
    c->scratch.resize(size_t(w) * h * c->bytes_per_pixel);
    // A clip whose first frame does not decode is no clip: say so now, not never.
    DecodeTo(c, 0);
    if (c->ready_index < 0) return Fail(c, error, "no frame can be decoded");
    info = c->info;
    c->worker = std::thread(Work, c);
    return c;
}

void CloseClip(Clip* c) {
    if (!c) return;
    {
        std::lock_guard<std::mutex> hold(c->lock);
        c->stop = true;
    }
    c->wake.notify_all();
    if (c->worker.joinable()) c->worker.join();
    FreeDecoder(c);
    delete c;
}

void WantFrame(Clip* c, int n) {
    if (!c || n < 0) return;
    {
        std::lock_guard<std::mutex> hold(c->lock);
        if (c->wanted == n) return;
        c->wanted = n;
    }
    c->wake.notify_all();
}

int CopyFrame(Clip* c, uint8_t* dst, int pitch, bool bottom_up) {
    if (!c || !dst) return -1;
    std::lock_guard<std::mutex> hold(c->lock);
    if (c->ready_index < 0) return -1;
    const int h = c->info.height;
    const size_t row = size_t(c->info.width) * c->bytes_per_pixel;
    if (pitch < 0 || size_t(pitch) < row) return -1;
    for (int y = 0; y < h; ++y) {
        const int from = bottom_up ? h - 1 - y : y;
        std::memcpy(dst + size_t(y) * pitch, c->ready.data() + size_t(from) * row, row);
    }
    return c->ready_index;
}

void WaitForWantedFrame(Clip* c) {
    if (!c) return;
    std::unique_lock<std::mutex> hold(c->lock);
    c->done.wait(hold, [c] { return c->stop || c->wanted < 0 || (!c->working && c->finished == c->wanted); });
}

}  // namespace av

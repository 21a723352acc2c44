/*
 * Runs a background thread that decodes a clip into a small picture queue and a sound ring, while
 * the caller's thread takes pictures by frame number and may ask for a restart. mutex_ guards the
 * shared state, and one condition variable serves both directions: the decoder waits on it for
 * queue room or a restart, the caller for pictures. Picture buffers circulate from spare_ through
 * the decoder, the queue and shown_ back to spare_.
 */
#include "platform/video/ffmpeg/MediaSession.h"

#include "platform/audio/AudioFormat.h"
#include "platform/video/ffmpeg/MediaReader.h"

namespace platform {
namespace {

// Enough to ride out a slow frame; each holds a whole picture.
constexpr std::size_t kQueuedPictures = 3;
// The sound runs ahead of the picture by at most the queue and the file's interleaving.
constexpr std::int64_t kSoundRingFrames = 2 * kOutputRate;

} // namespace

// thread_ is declared last, so the mutex, queue and flags that run() uses are built before the
// thread starts.
MediaSession::MediaSession(const VideoClip& clip, std::filesystem::path file)
    : clip_(clip), file_(std::move(file)), thread_([this] { run(); }) {}

MediaSession::~MediaSession() {
    {
        // Set under the lock, so the decoder cannot test the flag, miss the notify and sleep on,
        // which would hang the join.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void MediaSession::run() {
    std::string error;
    std::unique_ptr<MediaReader> reader = MediaReader::open(file_, clip_, error);
    for (;;) {
        if (!reader) {
            fail(error);
            return;
        }
        if (!decode(*reader)) {
            fail(reader->errorText());
            return;
        }
        {
            std::unique_lock lock(mutex_);
            if (!restartPending_ && !stopping_) {
                // Lets a caller waiting in pictureFor return at once instead of sitting out its
                // time.
                ended_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return stopping_ || restartPending_; });
            }
            if (stopping_) {
                return;
            }
            // Cleared only after decode() has returned: until then interrupted() stays true and
            // keeps the old pass out of the queue.
            restartPending_ = false;
        }
        // Seeking back is quick; a file that cannot seek is read again from its start.
        if (!reader->rewind()) {
            reader = MediaReader::open(file_, clip_, error);
        }
    }
}

void MediaSession::fail(const std::string& why) {
    {
        std::lock_guard lock(mutex_);
        failure_ = why;
        ended_ = true;
    }
    changed_.notify_all();
}

bool MediaSession::decode(MediaReader& reader) {
    std::shared_ptr<AudioStream> sound =
        reader.hasSound() ? std::make_shared<AudioStream>(kSoundRingFrames) : nullptr;
    {
        std::lock_guard lock(mutex_);
        sound_ = sound;
    }
    std::unique_ptr<Picture> filling;
    const MediaReader::Output out{
        [&](std::int64_t index) -> std::span<std::uint8_t> {
            filling = freePicture();
            if (!filling) {
                return {};
            }
            filling->index = index;
            return filling->rgba;
        },
        [&](std::int64_t) { push(std::move(filling)); },
        // A full ring means nobody is listening (paused, or no voice free): drop the rest.
        [&](std::span<const std::int16_t> stereo) { sound->write(stereo); },
    };
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (interrupted()) {
                return true;
            }
        }
        switch (reader.step(out)) {
        case MediaReader::Step::More:
            break;
        case MediaReader::Step::End:
            return true;
        case MediaReader::Step::Failed:
            return false;
        }
    }
}

std::unique_ptr<MediaSession::Picture> MediaSession::freePicture() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return interrupted() || queue_.size() < kQueuedPictures; });
    if (interrupted()) {
        return nullptr;
    }
    if (!spare_.empty()) {
        auto picture = std::move(spare_.back());
        spare_.pop_back();
        return picture;
    }
    // Allocates without the lock, so the caller's thread is not held up. The room found above
    // cannot vanish meanwhile, since only this thread adds to the queue.
    lock.unlock();
    auto picture = std::make_unique<Picture>();
    picture->rgba.resize(static_cast<std::size_t>(clip_.width) * static_cast<std::size_t>(clip_.height) * 4);
    return picture;
}

void MediaSession::push(std::unique_ptr<Picture> picture) {
    {
        std::lock_guard lock(mutex_);
        // A restart may have come while this picture was being filled. It belongs to the old pass,
        // so only its buffer is kept.
        if (interrupted()) {
            spare_.push_back(std::move(picture));
            return;
        }
        lastDecoded_ = picture->index;
        queue_.push_back(std::move(picture));
    }
    changed_.notify_all();
}

const MediaSession::Picture* MediaSession::pictureFor(std::int64_t frame, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool taken = false;
    bool late = false;
    for (;;) {
        bool tookNow = false;
        // With 4, 5 and 6 queued and FRAME 5, picture 4 ends in spare_, 5 in shown_, and 6 stays
        // queued.
        while (!queue_.empty() && queue_.front()->index <= frame) {
            if (shown_) {
                spare_.push_back(std::move(shown_));
            }
            shown_ = std::move(queue_.front());
            queue_.pop_front();
            tookNow = true;
        }
        if (tookNow) {
            taken = true;
            changed_.notify_all(); // room in the queue
        }
        // A queued frame past FRAME: the media has none for it, the one before stands.
        if ((shown_ && shown_->index >= frame) || !queue_.empty() || ended_ || late) {
            break;
        }
        // The deadline is fixed, so other wakes do not lengthen the wait. After a timeout the loop
        // runs once more, to take a picture that came at the last moment.
        late = changed_.wait_until(lock, deadline) == std::cv_status::timeout;
    }
    return taken ? shown_.get() : nullptr;
}

void MediaSession::restart() {
    {
        std::lock_guard lock(mutex_);
        // After a failure the thread has returned and nobody would serve the restart, so ended_
        // must stay true.
        if (!failure_.empty()) {
            return;
        }
        while (!queue_.empty()) {
            spare_.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        // An old picture left here, say index 90, would satisfy pictureFor's test for frame 0 and
        // end its wait before the new pass delivers.
        if (shown_) {
            spare_.push_back(std::move(shown_));
        }
        sound_.reset();
        lastDecoded_ = -1;
        restartPending_ = true;
        ended_ = false;
    }
    changed_.notify_all();
}

std::shared_ptr<AudioStream> MediaSession::sound() {
    std::lock_guard lock(mutex_);
    return sound_;
}

std::string MediaSession::failure() {
    std::lock_guard lock(mutex_);
    return failure_;
}

} // namespace platform

namespace platform {

// With 0 to 89 decoded and 89 still queued the answer is empty; once 89 is taken it is 89. A
// failure sets ended_ too, so it also gets an answer.
std::optional<std::int64_t> MediaSession::lastFrame() {
    std::lock_guard lock(mutex_);
    return ended_ && queue_.empty() ? std::optional(lastDecoded_) : std::nullopt;
}

} // namespace platform

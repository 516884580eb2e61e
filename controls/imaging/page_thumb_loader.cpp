#include "controls/imaging/page_thumb_loader.h"

#include "runtime/errors.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

namespace img {

namespace {
// The bytes of made pages that may wait for the owner's thread at once. A page of a format read
// whole waits whole until that thread takes it, so workers running ahead of a busy owner would
// otherwise hold every page of a long document at once; a fax page reduced while it is decoded
// costs a few kilobytes, and never meets the limit.
std::atomic<std::size_t> gWaitingLimit{std::size_t(16) << 20};
}  // namespace

std::size_t setThumbWaitingLimit(std::size_t bytes) { return gWaitingLimit.exchange(bytes); }

PageThumb makePageThumb(const HeldFile& file, int32_t page, int maxSide) {
  PageThumb t;
  t.page = page;
  try {
    t.decoded = readFilePageForDisplay(file, page, maxSide, t.fullWidth, t.fullHeight);
  } catch (const rt::RuntimeError&) {
    t.decoded = Decoded();
    t.fullWidth = t.fullHeight = 0;
  }
  return t;
}

PageThumb makePageThumb(const QString& path, int32_t page, int maxSide) {
  try {
    return makePageThumb(*HeldFile::open(path), page, maxSide);
  } catch (const rt::RuntimeError&) {
    PageThumb t;
    t.page = page;
    return t;
  }
}

struct PageThumbLoader::Shared {
  std::mutex m;
  bool stopped = false;
  PageThumbLoader* owner = nullptr;  // cleared under m when the owner stops
  std::vector<char> busy;            // by page index: a worker is making the page
  std::deque<int32_t> preferred;     // 1-based pages asked for, in order
  int running = 0;                   // workers at work
  int inFlight = 0;                  // pages taken and not yet delivered to the owner
  std::size_t waiting = 0;           // bytes of the pages made and not yet delivered

  // The next page to make, or 0 when none is left or enough wait for the owner. Called with m held.
  int32_t next() {
    if (waiting >= gWaitingLimit) return 0;
    while (!preferred.empty()) {
      const int32_t p = preferred.front();
      preferred.pop_front();
      if (p < 1 || p > static_cast<int32_t>(busy.size())) continue;
      char& b = busy[static_cast<std::size_t>(p - 1)];
      // A page made before and asked for again is made again: its owner let the picture go and
      // wants it back. A page being made is not made twice.
      if (!b) {
        b = 1;
        ++inFlight;
        return p;
      }
    }
    return 0;
  }
};

PageThumbLoader::PageThumbLoader(const QString& path, int32_t pageCount, int maxSide, Ready onReady, int threads)
    : PageThumbLoader(HeldFile::open(path), pageCount, maxSide, std::move(onReady), threads, true) {}

PageThumbLoader::PageThumbLoader(HeldFilePtr file, int32_t pageCount, int maxSide, Ready onReady, int threads)
    : PageThumbLoader(std::move(file), pageCount, maxSide, std::move(onReady), threads, false) {}

PageThumbLoader::PageThumbLoader(HeldFilePtr file, int32_t pageCount, int maxSide, Ready onReady, int threads, bool holdsFile)
    : file_(file), owned_(holdsFile ? file : nullptr), count_(std::max(0, pageCount)), maxSide_(maxSide), onReady_(std::move(onReady)),
      shared_(std::make_shared<Shared>()), pool_(std::make_unique<QThreadPool>()) {
  shared_->owner = this;
  shared_->busy.assign(static_cast<std::size_t>(count_), 0);
  delivered_.assign(static_cast<std::size_t>(count_), 0);
  workers_ = std::clamp(threads > 0 ? threads : QThread::idealThreadCount(), 1, std::max(1, count_));
  pool_->setMaxThreadCount(workers_);
}

// Called with shared_->m held.
void PageThumbLoader::startWorkers(int count) {
  for (int w = 0; w < count; ++w) {
    std::shared_ptr<Shared> s = shared_;
    ++s->running;
    const std::weak_ptr<const HeldFile> held = file_;
    const int maxSide = maxSide_;
    pool_->start([s, held, maxSide] {
      for (;;) {
        int32_t page = 0;
        {
          std::lock_guard<std::mutex> lock(s->m);
          if (!s->stopped) page = s->next();
          if (page == 0) {
            --s->running;
            break;
          }
        }
        // Held for the one page only: a file its document let go is not kept open by its pictures.
        std::shared_ptr<PageThumb> t;
        if (const HeldFilePtr file = held.lock()) t = std::make_shared<PageThumb>(makePageThumb(*file, page, maxSide));
        else t = std::make_shared<PageThumb>(PageThumb{page, {}, 0, 0});
        std::lock_guard<std::mutex> lock(s->m);
        s->busy[static_cast<std::size_t>(page - 1)] = 0;
        if (s->stopped || !s->owner) {
          --s->running;
          break;
        }
        // Posted while the owner is known to live: it clears owner under the same lock before it
        // goes, and Qt drops the events of an object that is deleted.
        PageThumbLoader* owner = s->owner;
        const std::size_t bytes = t->decoded.bitmap.data().size();
        s->waiting += bytes;
        QMetaObject::invokeMethod(owner, [owner, t, bytes] { owner->deliver(*t, bytes); }, Qt::QueuedConnection);
      }
    });
  }
}

PageThumbLoader::~PageThumbLoader() {
  stop();
  pool_->waitForDone();
}

void PageThumbLoader::stop() {
  std::lock_guard<std::mutex> lock(shared_->m);
  shared_->stopped = true;
  shared_->owner = nullptr;
}

void PageThumbLoader::prefer(const std::vector<int32_t>& pages) {
  std::lock_guard<std::mutex> lock(shared_->m);
  shared_->preferred.assign(pages.begin(), pages.end());
  // Workers that ran out of pages have ended; asked-for pages bring them back.
  if (!shared_->stopped && !pages.empty() && shared_->running < workers_)
    startWorkers(std::min(workers_ - shared_->running, static_cast<int>(pages.size())));
}

bool PageThumbLoader::finished() const {
  std::lock_guard<std::mutex> lock(shared_->m);
  return shared_->preferred.empty() && shared_->inFlight == 0;
}

void PageThumbLoader::deliver(PageThumb& t, std::size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(shared_->m);
    if (shared_->stopped) return;
    --shared_->inFlight;
    shared_->waiting -= bytes;
    // Workers that stopped while enough waited for this thread go on.
    if (!shared_->preferred.empty() && shared_->running < workers_)
      startWorkers(std::min(workers_ - shared_->running, static_cast<int>(shared_->preferred.size())));
  }
  if (t.page >= 1 && t.page <= count_ && !delivered_[static_cast<std::size_t>(t.page - 1)]) {
    delivered_[static_cast<std::size_t>(t.page - 1)] = 1;
    ++ready_;
  }
  if (onReady_) onReady_(t);
}

}  // namespace img

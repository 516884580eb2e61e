#pragma once
// Display pictures of the pages of one multi-page file, made in the background: a few workers
// (reading through the file's one reader, each page by a handle of its own) take the pages asked for, in the
// order asked, and hand each picture to the owner's thread as it is ready; they wait while 16 MB
// of pictures wait for that thread, which may be busy. A page asked for again
// is made again, so that its owner may let pictures go that are out of view (a long document's
// strip holds pictures only near its view). Stopping takes effect at once: no page is started
// afterwards and no picture of the old file reaches the owner.
#include "controls/imaging/codec.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QThreadPool;

namespace img {

// One page's result: the picture reduced to at most maxSide (empty bitmap when the page could not
// be read) and the size of the full page.
struct PageThumb {
  int32_t page = 1;  // 1-based
  Decoded decoded;
  int32_t fullWidth = 0;
  int32_t fullHeight = 0;
};

// What a worker makes of one page; also what a caller uses to make a page one by one.
PageThumb makePageThumb(const HeldFile& file, int32_t page, int maxSide);
PageThumb makePageThumb(const QString& path, int32_t page, int maxSide);

// The bytes of pictures made that may wait for their owner's thread (16 MB; a test sets less);
// gives the previous limit.
std::size_t setThumbWaitingLimit(std::size_t bytes);

class PageThumbLoader : public QObject {
 public:
  using Ready = std::function<void(PageThumb&)>;
  // Makes pages of path, 1..pageCount, as they are asked for (prefer) on `threads` workers (0: one
  // per core). onReady runs on the thread that made the loader, once per page made, in the order
  // the pages are done.
  PageThumbLoader(HeldFilePtr file, int32_t pageCount, int maxSide, Ready onReady, int threads = 0);
  // The file path names now, held while the loader lives (raises when it cannot be read).
  PageThumbLoader(const QString& path, int32_t pageCount, int maxSide, Ready onReady, int threads = 0);
  // Stops and waits for the pages the workers hold at that moment.
  ~PageThumbLoader() override;

  // These pages (1-based) are made next, in this order, in place of those asked for before and
  // not yet started.
  void prefer(const std::vector<int32_t>& pages);
  void stop();
  // Pages made at least once.
  int32_t readyCount() const { return ready_; }
  int32_t pageCount() const { return count_; }
  // Every page asked for made.
  bool finished() const;
  // The file, while anything else holds it: the loader does not keep a file open that its document
  // let go (a closed document, a file saved over); its workers then make nothing more.
  HeldFilePtr file() const { return file_.lock(); }
  // Whether the pages are of this file.
  bool isOf(const HeldFilePtr& file) const { return file && !file_.owner_before(file) && !file.owner_before(file_); }

 private:
  struct Shared;
  // holdsFile: the loader holds the file itself (the file a path names).
  PageThumbLoader(HeldFilePtr file, int32_t pageCount, int maxSide, Ready onReady, int threads, bool holdsFile);
  void deliver(PageThumb& t, std::size_t bytes);
  void startWorkers(int count);

  std::weak_ptr<const HeldFile> file_;
  HeldFilePtr owned_;  // the file a loader of a path holds itself
  int32_t count_ = 0;
  int32_t ready_ = 0;
  std::vector<char> delivered_;
  int maxSide_ = 0;
  int workers_ = 1;
  Ready onReady_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<QThreadPool> pool_;
};

}  // namespace img

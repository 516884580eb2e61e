#pragma once
// Joins the arrivals of a connection into whole text replies. The protocol has no framing: a reply
// is known by its keyword, so a reply split over several arrivals is held until it is complete, and
// two replies that arrive back to back are cut where the second keyword begins.
#include <QByteArray>
#include <optional>

namespace arch {

class ReplyAssembler {
 public:
  // Text replies are short; anything longer than this is handed on as it stands.
  static constexpr qsizetype kMaxReply = 64 * 1024;

  void feed(const QByteArray& bytes) { buffer_ += bytes; }
  // A reply that is complete without waiting: one followed by the start of another reply, or a
  // fixed reply that fills the buffer.
  std::optional<QByteArray> takeReady();
  // The buffer begins a reply whose keyword is followed by text of any length (a login's rights,
  // index details, a byte count): nothing tells that all of it is there, and a slow or lossy link
  // may pause inside it (a segment sent again). The connection must stay quiet for a longer moment
  // before it is taken, so that such a pause does not cut it in two.
  bool holdsOpenReply() const;
  // Once the connection has been quiet for as long as the buffer asks (the longer moment for an
  // open reply), or when nothing more can come or be waited for (the connection ended, the
  // watchdog ran out): the buffer as one reply, unless it cannot be whole (it is still the
  // beginning of a reply, or lacks a field that its keyword requires).
  std::optional<QByteArray> takeQuiet();
  bool empty() const { return buffer_.isEmpty(); }
  void clear() { buffer_.clear(); }

 private:
  QByteArray take(qsizetype length);
  QByteArray buffer_;
};

// Whether text cannot be a whole reply: it is only the start of a reply that is still arriving,
// or one whose form says that more of it is coming.
bool isIncompleteReply(const QByteArray& text);

}  // namespace arch

// The annotations in the published layout of named blocks that TIFF files carry for annotations:
// per mark a 164-byte attributes record followed by its blocks. Written only; never read back.
#include <QString>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "annotation/elements/element.h"
#include "annotation/engine.h"
#include "annotation/engine_guard.h"
#include "annotation/layer.h"
#include "annotation/persist/memory_stream.h"
#include "annotation/persist/stream_io.h"
#include "annotation/rect_util.h"
#include "annotation/view.h"
#include "platform/graphics/gdi.h"
#include "platform/ole/ole.h"

using namespace ann_detail;

namespace {

// Only the first mark block written for the first layer uses this item; every later header uses
// kItemNamedBlock.
constexpr uint32_t kItemDefaultBlock = 2;
constexpr uint32_t kItemMark = 5;
constexpr uint32_t kItemNamedBlock = 6;
constexpr uint32_t kPermissions = 0x000FF83F;
constexpr char kUntitled[] = "[Untitled]";

// Block names are 8 bytes, padded with zero bytes when shorter.
void blockHeader(AnnStreamWriter& out, uint32_t item, const char* name, uint32_t contentSize) {
  // The field starts zeroed, so a name of seven characters or fewer keeps its terminator, while an
  // eight-character name such as "OiUGroup" fills the field with none.
  char field[8] = {};
  std::memcpy(field, name, std::min<size_t>(8, std::strlen(name)));
  out.U32(item);
  // Every block header written by this file carries 12 in its second word, both here and in
  // ExportOi.
  out.U32(12);
  out.Bytes(field, 8);
  out.U32(contentSize);
}

// A text in the ANSI code page as exactly units + 1 bytes, terminator included.
std::string ansiField(plat::BSTR s) {
  std::string bytes = plat::SysToAnsi(s);
  // SysToAnsi may give more or fewer bytes than the string has UTF-16 units; the size is forced to
  // the unit count, padding with '?' or cutting, so the sizes computed from SysStringLen elsewhere
  // match what is written. For "Ab" the result is the three bytes 'A', 'b', 0.
  bytes.resize(s ? plat::SysStringLen(s) : 0, '?');
  bytes.push_back('\0');
  return bytes;
}

// The 42-byte content that stands for an unnamed group in the UTF-16 form.
void untitledUnicode(AnnStreamWriter& out) {
  // The content adds up to 42 bytes: 4 + 10 name bytes + 2 zeros + 20 bytes for the ten UTF-16
  // units + 4 + 2.
  out.U32(12);
  out.Bytes(kUntitled, 10);
  out.Bytes("\0\0", 2);
  for (char c : std::string_view(kUntitled)) {
    char16_t u = char16_t(c);
    out.Bytes(&u, 2);
  }
  out.U32(0);
  out.Bytes("\0\0", 2);
}

void colourField(AnnStreamWriter& out, int32_t colour) {
  // Bits 16-23 go out first, then bits 8-15, then bits 0-7, then a zero byte, so 0x00112233 is
  // written as 11 22 33 00.
  uint8_t bgr0[4] = {uint8_t((colour >> 16) & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t(colour & 0xFF), 0};
  out.Bytes(bgr0, 4);
}

struct MarkRecord {
  uint32_t type = 0;
  plat::RECT bounds{};
  int32_t colour1 = 0, colour2 = 0;
  uint32_t highlighting = 0, transparent = 0, lineSize = 0;
  bool hasFont = false;
  plat::LOGFONTA font{};
  int32_t time = 0;
  bool visible = true;

  // The declared 164 covers the content written after the two header words: 4 + 16 + 8 + 12 + 8 +
  // font + 4 + 4 + 4 + 4 + 40. It matches only while the font record is 60 bytes, so any added or
  // resized field must change the 164 too.
  void Write(AnnStreamWriter& out) const {
    out.U32(kItemMark);
    out.U32(164);
    out.U32(type);
    out.Bytes(&bounds, 16);
    colourField(out, colour1);
    colourField(out, colour2);
    out.U32(highlighting);
    out.U32(transparent);
    out.U32(lineSize);
    out.U32(0);
    out.U32(0);
    // Without a font an all-zero record is written rather than whatever m.font holds.
    plat::LOGFONTA f{};
    if (hasFont) f = font;
    out.Bytes(&f, sizeof f);
    out.U32(0);
    out.I32(time);
    out.U32(visible ? 1 : 0);
    out.U32(kPermissions);
    const uint8_t reserved[40] = {};
    out.Bytes(reserved, sizeof reserved);
  }
};

}  // namespace

int32_t AnnLayer::ExportOiBlocks(AnnStreamWriter& out, bool layerBlocks, bool firstLayer) {
  return WriteOiBlocks(out, layerBlocks, firstLayer, true);
}

int32_t AnnLayer::ExportOiBlocks2(AnnStreamWriter& out, bool layerBlocks, bool firstLayer) {
  return WriteOiBlocks(out, layerBlocks, firstLayer, false);
}

// ExportOi has already written the item, the 12 and the name of this layer's group header; when
// layerBlocks is set, the header's size word and its content are written here. Each mark then gets
// its index block, attribute record and kind-specific blocks.
int32_t AnnLayer::WriteOiBlocks(AnnStreamWriter& out, bool layerBlocks, bool firstLayer, bool unicode) {
  if (layerBlocks) {
    if (name_ && plat::SysStringLen(name_) > 0) {
      std::string name = ansiField(name_);
      // The size counts the terminator: a name of 4 units gives 5.
      out.U32(uint32_t(name.size()));
      out.Bytes(name.data(), uint32_t(name.size()));
    } else if (unicode) {
      out.U32(42);
      untitledUnicode(out);
    } else {
      out.U32(11);
      out.Bytes(kUntitled, 11);
    }
  }
  // An empty layer writes only its group name.
  if (elements_.Empty()) return ANN_OK;
  AnnView* view = services_.view;
  if (view) view->Refresh();
  // The DPI is held at least 1 so the point conversion below cannot divide by zero.
  const int32_t dpiY = std::max(1, plat::GetDeviceCaps(plat::GetScreenDC(), plat::LOGPIXELSY));
  // Marks skipped by a continue below do not use up the first-mark slot, because it is cleared
  // only once a mark is actually written.
  bool firstMark = firstLayer;
  for (auto& owned : elements_) {
    AnnElement* e = owned.get();
    e->RunPendingConversion();
    const int32_t kind = e->Kind();
    MarkRecord m;
    plat::RECT r = e->Rect();
    plat::POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    // Without a view the bounds stay in logical units; with one they become image pixels, without
    // zoom or scroll.
    if (view) view->LogicalToPixels(corners, corners, 2);
    m.bounds = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    m.time = e->CreationTimeT();
    m.visible = e->Visible();
    const int32_t back = e->Value(PROP_BACK_STYLE, 2);
    std::vector<plat::POINT> points;
    plat::HGLOBAL image = nullptr;
    bool textBlocks = false;
    switch (kind) {
      case TOOL_TEXT:
      case TOOL_STAMP: {
        // Type 10 swaps the text and back colours and always clears highlighting and transparency.
        m.type = kind == TOOL_TEXT ? uint32_t(e->Value(PROP_OI_MARK_TYPE, 7)) : 9;
        bool inverse = m.type == 10;
        m.colour1 = e->Value(inverse ? PROP_BACK_COLOR : PROP_TEXT_COLOR);
        m.colour2 = e->Value(inverse ? PROP_TEXT_COLOR : PROP_BACK_COLOR);
        m.highlighting = !inverse && e->Value(PROP_HIGHLIGHT_BACK) != 0;
        m.transparent = !inverse && back == 1;
        m.lineSize = uint32_t(e->Value(PROP_PEN_WIDTH));
        // GetPropertyEx writes the font straight into m.font through this address.
        AnnValue fontOut = reinterpret_cast<AnnValue>(&m.font);
        m.hasFont = e->GetPropertyEx(PROP_FONT, &fontOut) == ANN_OK;
        // In points; the magnitude is taken before narrowing, so no height can overflow it.
        m.font.lfHeight = annSaturate(std::abs(int64_t(m.font.lfHeight) * 72 / dpiY));
        // This line runs even when no font was read, so the height is then 0. Example: lfHeight
        // -32 at 96 DPI gives -32*72/96 = -24, which is stored as 24.
        textBlocks = true;
        break;
      }
      case TOOL_RECTANGLE:
        // A back style of 1 gives type 5, which uses the pen colour and width; any other back
        // style gives type 6, which uses the fill colour and a zero line size.
        m.type = back == 1 ? 5 : 6;
        m.colour1 = e->Value(m.type == 5 ? PROP_PEN_COLOR : PROP_FILL_COLOR);
        m.highlighting = back == 3;
        m.transparent = back == 1;
        if (m.type == 5) m.lineSize = uint32_t(e->Value(PROP_PEN_WIDTH));
        break;
      case TOOL_LINE:
      case TOOL_FREEHAND: {
        m.type = kind == TOOL_LINE ? 3 : 4;
        m.colour1 = e->Value(PROP_PEN_COLOR);
        m.highlighting = e->Value(PROP_PEN_FILL_STYLE) == 9;
        m.lineSize = uint32_t(e->Value(PROP_PEN_WIDTH));
        AnnValue count = 0;
        e->GetPropertyEx(PROP_POINT_COUNT, &count);
        for (int32_t i = 0; i < int32_t(count); ++i) {
          plat::POINT p{};
          // Points that GetPoint fails on are dropped, and the remaining points are stored
          // relative to the pixel bounds' top-left corner.
          if (e->GetPoint(i, &p) == ANN_OK) points.push_back({p.x - m.bounds.left, p.y - m.bounds.top});
        }
        // A line with no readable point is left out entirely, so no blocks at all are written for
        // it.
        if (points.empty()) continue;
        break;
      }
      case TOOL_IMAGE: {
        AnnValue block = 0;
        if (e->GetPropertyEx(PROP_IMAGE, &block) != ANN_OK || !block) continue;
        image = reinterpret_cast<plat::HGLOBAL>(block);
        // An image whose packed DIB size is 0 is left out.
        if (!plat::PackedDibSizeInBlock(image)) continue;
        m.type = 1;
        m.transparent = back == 1;
        break;
      }
      default:
        continue;  // ellipses, polygons, polylines and buttons have no form in this layout
    }

    const uint32_t item = firstMark ? kItemDefaultBlock : kItemNamedBlock;
    firstMark = false;
    // Without layer-level groups, each mark carries its own group blocks. The UTF-16 form writes
    // both an OiUGroup and an OiGroup of 12 bytes, which is the ten name bytes plus two zeros.
    if (!layerBlocks) {
      if (unicode) {
        blockHeader(out, item, "OiUGroup", 42);
        untitledUnicode(out);
        blockHeader(out, item, "OiGroup", 12);
        out.Bytes("[Untitled]\0\0", 12);
      } else {
        blockHeader(out, item, "OiGroup", 11);
        out.Bytes(kUntitled, 11);
      }
    }
    char index[10] = {};
    std::string id = std::to_string(e->Id());
    // At most 9 digits are copied, so the 10-byte field always ends in a zero. Id 12345 is written
    // as "12345" followed by five zero bytes.
    std::memcpy(index, id.data(), std::min<size_t>(id.size(), 9));
    blockHeader(out, item, "OiIndex", 10);
    out.Bytes(index, 10);
    m.Write(out);

    if (!points.empty()) {
      // Size is 8 + 8 per point, covering the count written twice and then each point; 3 points
      // give 32.
      blockHeader(out, kItemNamedBlock, "OiAnoDat", uint32_t(8 + 8 * points.size()));
      out.U32(uint32_t(points.size()));
      out.U32(uint32_t(points.size()));
      out.Bytes(points.data(), uint32_t(8 * points.size()));
    }
    if (image) {
      std::size_t size = plat::PackedDibSizeInBlock(image);
      auto* dib = static_cast<const uint8_t*>(plat::GlobalLock(image));
      blockHeader(out, kItemNamedBlock, "OiDIB", uint32_t(size));
      out.Bytes(dib, uint32_t(size));
      int32_t width = 0;
      // The width is the 32-bit value at offset 4 of the packed DIB. It is read before the unlock,
      // while the block is still locked.
      std::memcpy(&width, dib + 4, 4);
      plat::GlobalUnlock(image);
      // The 56 bytes are 4 + 4 + four widths of 4 bytes each + 32 zeros.
      blockHeader(out, kItemNamedBlock, "OiAnoDat", 56);
      out.U32(1);
      out.U32(1000);
      for (int i = 0; i < 4; ++i) out.I32(width);
      const uint8_t zeros[32] = {};
      out.Bytes(zeros, 32);
    }
    if (textBlocks) {
      AnnValue textOut = 0;
      e->GetPropertyEx(PROP_TEXT, &textOut);
      plat::BSTR text = reinterpret_cast<plat::BSTR>(textOut);
      const uint32_t len = plat::SysStringLen(text);
      std::string ansi = ansiField(text);
      if (unicode) {
        blockHeader(out, kItemNamedBlock, "OiUGroup", 42);
        untitledUnicode(out);
        // 3*len + 7 is 4 for the count, len + 1 ANSI bytes, 2*len UTF-16 bytes and 2 zeros; for
        // len 5 that is 22.
        blockHeader(out, kItemNamedBlock, "OiUText", 3 * len + 7);
        out.U32(len + 1);
        out.Bytes(ansi.data(), len + 1);
        // A null text writes nothing here, because len is then 0.
        out.Bytes(text ? text : u"", 2 * len);
        out.Bytes("\0\0", 2);
      }
      // len + 17 is four 32-bit words plus the len + 1 ANSI bytes.
      blockHeader(out, kItemNamedBlock, "OiAnText", len + 17);
      out.I32(e->Value(PROP_TEXT_ORIENTATION));
      out.U32(1000);
      out.U32(uint32_t(oiCreationScale_));
      out.U32(len + 1);
      out.Bytes(ansi.data(), len + 1);
      // The text is freed only after both blocks are written, and neither text nor ansi is used
      // after this point.
      plat::SysFreeString(text);
    }
  }
  return ANN_OK;
}

// ---------------------------------------------------------------------------------------------

int32_t AnnEngine::ExportOi(void** block, int32_t layerBlocks, bool unicode) {
  // The output is cleared first, so every failure path below leaves it null.
  if (block) *block = nullptr;
  return guarded<int32_t>(0, [&]() -> int32_t {
    if (layers_.empty() || !saveEnabled_ || !block) return 0;
    int32_t scale = 1000;
    double unit = 0.0;
    // Each layer gets this scale before its blocks are written, and it is written into every
    // OiAnText block. It is the host unit rounded to the nearest integer, or 1000 when the host
    // reports none.
    if (fontCache_->HostUnit(&unit)) scale = int32_t(unit + 0.5);
    AnnStreamRef stream;
    if (!stream.MakeMemory()) return 0;
    {
      AnnStreamWriter out(stream.get());
      out.U32(unicode ? 0x00030004u : 0u);
      out.U32(1);
      bool first = true;
      for (auto& l : layers_) {
        // Only the low byte of layerBlocks decides whether layer-level groups are written.
        if (lowByte(layerBlocks)) {
          out.U32(first ? kItemDefaultBlock : kItemNamedBlock);
          out.U32(12);
          char name[8] = {};
          // "OIUGROUP" fills all 8 bytes, while "OiGroup" keeps one zero byte.
          std::memcpy(name, unicode ? "OIUGROUP" : "OiGroup", unicode ? 8 : 7);
          out.Bytes(name, 8);
        }
        l->SetOiCreationScale(scale);
        if (unicode) l->ExportOiBlocks(out, lowByte(layerBlocks), first);
        else l->ExportOiBlocks2(out, lowByte(layerBlocks), first);
        first = false;
      }
      // One untitled group and an index of "0" always close the stream, whatever the layers wrote.
      blockHeader(out, kItemNamedBlock, "OiGroup", 11);
      out.Bytes(kUntitled, 11);
      blockHeader(out, kItemNamedBlock, "OiIndex", 10);
      out.Bytes("0\0\0\0\0\0\0\0\0\0", 10);
      // A failed write returns 0 before anything is copied out.
      if (!out.Ok()) return 0;
    }
    return stream.CopyToTaskMemory(block);
  });
}

int32_t AnnEngine::ExportOiAnnotations(void** block, int32_t layerBlocks) { return ExportOi(block, layerBlocks, true); }

int32_t AnnEngine::ExportOiAnnotationsAnsi(void** block, int32_t layerBlocks) {
  return ExportOi(block, layerBlocks, false);
}

// The engine block (the engine's settings that travel with its annotations) and the containers
// that carry it before every layer: a platform stream, task memory and byte arrays.
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "annotation/engine.h"
#include "annotation/engine_guard.h"
#include "annotation/layer.h"
#include "annotation/persist/memory_stream.h"
#include "annotation/persist/stream_io.h"
#include "annotation/rect_util.h"
#include "platform/ole/ole.h"

using namespace ann_detail;

namespace {

constexpr int32_t kBlockBegin = 36758;
constexpr int32_t kBlockEnd = 36759;

// Keys whose value is a string: the range from EPROP_AUTHOR to EPROP_TITLE plus the stamp and
// button texts; other keys outside the font range carry a 32-bit value.
bool isStringKey(int32_t key) {
  return (key >= EPROP_AUTHOR && key <= EPROP_TITLE) || key == EPROP_STAMP_TEXT || key == EPROP_BUTTON_TEXT;
}

bool isFontKey(int32_t key) { return key >= EPROP_STAMP_FONT && key <= EPROP_BUTTON_FONT; }

bool nonEmpty(plat::BSTR s) { return s && plat::SysStringLen(s) > 0; }

}  // namespace

// What one engine block holds, read whole before anything of it is applied.
struct AnnEngineBlock {
  // ApplyEngineBlock nulls each string it takes, so only strings from an unapplied block, or from
  // a read that stopped part way, are freed here.
  ~AnnEngineBlock() {
    for (auto& kv : strings) plat::SysFreeString(kv.second);
  }
  std::vector<std::pair<int32_t, int32_t>> values;  // keys applied as engine properties, in order
  std::map<int32_t, plat::BSTR> strings;           // owned
  std::optional<int32_t> viewWidth, viewHeight;
  int32_t layerCount = 0;  // every block says its own count; a block without one reads none
  std::map<int32_t, plat::LOGFONTA> fonts;

  // Fails on a missing begin tag or the first short read. A repeated string or font key replaces
  // the earlier one, while plain values are all kept in order. Example: begin, EPROP_VIEW_WIDTH,
  // 800, end gives viewWidth 800 and no values.
  bool Read(AnnStreamReader& in) {
    int32_t tag = 0;
    if (!in.I32(&tag) || tag != kBlockBegin) return false;
    for (;;) {
      if (!in.I32(&tag)) return false;
      if (tag == kBlockEnd) return true;
      if (isStringKey(tag)) {
        plat::BSTR s = nullptr;
        if (!in.String(&s)) return false;
        plat::SysFreeString(strings[tag]);
        strings[tag] = s;
      } else if (isFontKey(tag)) {
        plat::LOGFONTA font;
        if (!in.Font(&font)) return false;
        fonts[tag] = font;
      } else {
        int32_t v = 0;
        if (!in.I32(&v)) return false;
        if (tag == EPROP_VIEW_WIDTH) viewWidth = v;
        else if (tag == EPROP_VIEW_HEIGHT) viewHeight = v;
        else if (tag == EPROP_LAYER_COUNT) layerCount = v;
        else values.emplace_back(tag, v);
      }
    }
  }
};

// Keys go out in the order properties_ yields them. Empty strings and zero view sizes are left
// out, and the layer count comes from layers_ at write time, not from the stored value.
int32_t AnnEngine::WriteEngineBlock(AnnStreamWriter& out) {
  out.I32(kBlockBegin);
  for (const auto& [key, value] : properties_) {
    if (plat::BSTR* s = KeyString(key)) {
      if (nonEmpty(*s)) {
        out.I32(key);
        out.String(*s);
      }
    } else if (key == EPROP_VIEW_WIDTH || key == EPROP_VIEW_HEIGHT) {
      int32_t v = key == EPROP_VIEW_WIDTH ? defaultViewWidth_ : defaultViewHeight_;
      if (v != 0) {
        out.I32(key);
        out.I32(v);
      }
    } else if (key == EPROP_LAYER_COUNT) {
      out.I32(key);
      out.I32(int32_t(layers_.size()));
    } else if (const plat::LOGFONTA* f = KeyFont(key)) {
      out.I32(key);
      out.Bytes(f, sizeof *f);
    } else {
      out.I32(key);
      out.I32(int32_t(value));
    }
  }
  out.I32(kBlockEnd);
  return out.Ok() ? ANN_OK : ERR_STREAM;
}

// Ownership of each string moves to the engine field; nulling the block's entry stops the block's
// destructor from freeing it again.
void AnnEngine::ApplyEngineBlock(AnnEngineBlock& block) {
  for (auto& [key, s] : block.strings) {
    plat::BSTR* target = KeyString(key);
    plat::SysFreeString(*target);
    *target = s;
    s = nullptr;
  }
  // Stored view sizes are capped at kAnnViewSizeLimit, and either one marks the view stale.
  if (block.viewWidth) defaultViewWidth_ = std::min(*block.viewWidth, kAnnViewSizeLimit);
  if (block.viewHeight) defaultViewHeight_ = std::min(*block.viewHeight, kAnnViewSizeLimit);
  if (block.viewWidth || block.viewHeight) view_.MarkStale();
  for (const auto& [key, font] : block.fonts) *KeyFont(key) = font;
  // ReadAllLayers reads this many layers after the block and then resets it.
  layersToRead_ = block.layerCount;
  // Applied as the host would set them, with all their effects; unknown keys are passed over.
  for (const auto& [key, value] : block.values) SetEngineProperty(key, value);
}

int32_t AnnEngine::WriteAllLayers(plat::IStream* stream) {
  {
    // The writer lives only for the block; each layer then writes to the same stream through its
    // own Save.
    AnnStreamWriter out(stream);
    if (WriteEngineBlock(out) != ANN_OK) return ERR_STREAM;
  }
  // Oldest first, so that reading them back in order leaves the newest current.
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
    if ((*it)->Save(stream, false) != ANN_OK) return ERR_STREAM;
  return ANN_OK;
}

// A copy of the engine's services with the listed host callbacks removed, so a scratch layer
// reading data cannot paint, raise events or prompt the host through them.
AnnEngineServices AnnEngine::DetachedServices() const {
  AnnEngineServices s = services_;
  s.groupCreated = nullptr;
  s.groupDeleted = nullptr;
  s.invalidate = nullptr;
  s.raiseEvent = nullptr;
  s.propertyChanged = nullptr;
  s.customDraw = nullptr;
  s.stampPlacing = nullptr;
  s.runMouse = nullptr;
  s.paletteToolPress = nullptr;
  s.paletteToolEnable = nullptr;
  s.openAttributeMenu = nullptr;
  s.requestPassword = nullptr;
  s.installMessageFilter = nullptr;
  s.chooseCursor = nullptr;
  s.hostWindow = nullptr;
  return s;
}

// Lets the check and read passes of CheckThenRead ask the host once per scrambled layer. Record
// stores each answer, or its absence, in order; Replay hands them back in that order and asks the
// host again once they run out. Example: the check records A, then nothing; the read gets A, then
// no password.
int32_t AnnEngine::AnswerPassword(plat::BSTR layerName, plat::BSTR* password) {
  if (passwordAnswers_ == PasswordAnswers::Replay && passwordsReplayed_ < passwordsGiven_.size()) {
    const std::optional<std::u16string>& given = passwordsGiven_[passwordsReplayed_++];
    if (given && password) *password = plat::SysAllocFromU16(*given);
    return 0;
  }
  auto f = reinterpret_cast<AnnPasswordCallback>(hostCallbacks_[HOSTCB_PASSWORD]);
  int32_t r = f ? f(hostCookie_, layerName, password) : 0;
  if (passwordAnswers_ == PasswordAnswers::Record)
    passwordsGiven_.push_back(password && *password ? std::optional(plat::SysToU16(*password)) : std::nullopt);
  return r;
}

// Read runs only if check returns 0, replaying the recorded answers; the guard restores asking and
// drops the answers on every exit, also after a failed check.
int32_t AnnEngine::CheckThenRead(const std::function<int32_t()>& check, const std::function<int32_t()>& read) {
  struct Answers {
    AnnEngine* e;
    ~Answers() {
      e->passwordAnswers_ = PasswordAnswers::Ask;
      e->passwordsGiven_.clear();
      e->passwordsReplayed_ = 0;
    }
  } answers{this};
  passwordsGiven_.clear();
  passwordAnswers_ = PasswordAnswers::Record;
  if (int32_t r = check()) return r;
  passwordAnswers_ = PasswordAnswers::Replay;
  passwordsReplayed_ = 0;
  return read();
}

// Reads the block and every layer it counts without applying anything; the guard then seeks back
// to the start so the real read begins at the block.
int32_t AnnEngine::CheckAllLayers(plat::IStream* stream) {
  uint64_t start = 0;
  if (!stream || plat::FAILED(stream->Seek(0, plat::STREAM_SEEK_CUR, &start))) return ERR_STREAM;
  struct Back {
    plat::IStream* s;
    uint64_t at;
    ~Back() { s->Seek(int64_t(at), plat::STREAM_SEEK_SET, nullptr); }
  } back{stream, start};
  int32_t count = 0;
  {
    AnnStreamReader in(stream);
    AnnEngineBlock block;
    if (!block.Read(in)) return ERR_STREAM;
    count = block.layerCount;
  }
  for (int32_t i = 0; i < count; ++i) {
    // The load passes over a layer whose password does not match, and so does the check.
    int32_t r = CheckLayer(stream, false, nullptr);
    if (r != ANN_OK && r != ERR_BAD_PASSWORD) return r;
  }
  return ANN_OK;
}

// Reads one layer into a throwaway layer with detached services and the engine's tool defaults, so
// bad data show before anything changes; for a paste, into lends its password.
int32_t AnnEngine::CheckLayer(plat::IStream* stream, bool merge, AnnLayer* into) {
  AnnLayer scratch(DetachedServices());
  for (int32_t t = TOOL_FIRST; t <= TOOL_LAST; ++t) scratch.CopyToolDefaults(t, toolMaps_[annToolIndex(t)]);
  // A scrambled body is read here as the load will read it: with the host's answer or, without
  // one, the password of the layer it is read into.
  scratch.MutableServices().requestPassword = passwordService_;
  if (into) {
    plat::BSTR own = nullptr;
    into->GetPassword(&own);
    scratch.SetPassword(own);
    plat::SysFreeString(own);
  }
  return scratch.Load(stream, merge);
}

// The password service is lent only for this load, and it is taken back only if the engine still
// finds the layer afterwards.
int32_t AnnEngine::ReadLayer(AnnLayer* layer, plat::IStream* stream, bool merge) {
  layer->MutableServices().requestPassword = passwordService_;
  int32_t r = layer->Load(stream, merge);
  if (FindLayer(HandleOf(layer))) layer->MutableServices().requestPassword = nullptr;
  return r;
}

int32_t AnnEngine::ReadAllLayers(plat::IStream* stream) {
  {
    AnnStreamReader in(stream);
    AnnEngineBlock block;
    // The block is applied before any layer is read, so its properties take effect even if a later
    // layer fails.
    if (!block.Read(in)) return ERR_STREAM;
    ApplyEngineBlock(block);
  }
  int32_t count = layersToRead_;
  layersToRead_ = 0;
  for (int32_t i = 0; i < count; ++i) {
    AnnLayerHandle handle = CreateLayer(1);
    AnnLayer* l = FindLayer(handle);
    if (!l) return ERR_BAD_LAYER;
    // A layer with the wrong password is deleted and skipped; any other failure stops the read and
    // keeps the layers already made.
    int32_t r = ReadLayer(l, stream, false);
    if (r == ERR_BAD_PASSWORD) {
      DeleteLayer(handle);
      continue;
    }
    if (r != ANN_OK) return r;
  }
  return ANN_OK;
}

// Existing layers are deleted only after the whole stream checks out, so unreadable data leave the
// engine as it was; redraw stays off until ReadAllLayers returns.
int32_t AnnEngine::LoadAllLayers(plat::IStream* stream, bool replace) {
  return CheckThenRead([&] { return CheckAllLayers(stream); },
                       [&] {
                         redraw_ = false;
                         if (replace) DeleteAllLayers();
                         int32_t r = ReadAllLayers(stream);
                         redraw_ = true;
                         return r;
                       });
}

// ---------------------------------------------------------------------------------------------
// Slots

int32_t AnnEngine::SaveToMemory(void** block) {
  return guarded<int32_t>(0, [&]() -> int32_t {
    // Returns 0, writing nothing, with no layers, saving disabled or a null block; otherwise
    // returns the result of CopyToTaskMemory.
    if (layers_.empty() || !saveEnabled_ || !block) return 0;
    AnnStreamRef stream;
    if (!stream.MakeMemory() || WriteAllLayers(stream.get()) != ANN_OK) return 0;
    return stream.CopyToTaskMemory(block);
  });
}

int32_t AnnEngine::LoadFromMemory(const void* data, int32_t bytes, intptr_t, intptr_t) {
  return guardedCode([&]() -> int32_t {
    AnnStreamRef stream;
    // A null pointer or non-positive size gives ERR_NO_MEMORY; layers read are added to the
    // existing ones.
    if (!data || bytes <= 0 || !stream.MakeReader(data, std::size_t(bytes))) return ERR_NO_MEMORY;
    return LoadAllLayers(stream.get(), false);
  });
}

int32_t AnnEngine::SaveLayerToStream(plat::IStream* stream) {
  return guardedCode([&]() -> int32_t {
    if (!stream) return ANN_OK;
    AnnStreamWriter out(stream);
    if (WriteEngineBlock(out) != ANN_OK) return ERR_STREAM;
    // This form puts an unsigned layer count after the block, then the layers from the front of
    // layers_.
    if (!out.U32(uint32_t(layers_.size())) || !out.Ok()) return ERR_STREAM;
    for (auto& l : layers_)
      if (l->Save(stream, false) != ANN_OK) return ERR_STREAM;
    return ANN_OK;
  });
}

namespace {
// The written bytes of a memory stream as a byte-array variant.
int32_t arrayFromStream(const AnnStreamRef& stream, plat::VARIANT* array, int32_t* bytes) {
  uint64_t count = 0;
  const uint8_t* data = stream.Written(&count);
  // The size must fit the int32_t it is returned through.
  if (!data || count == 0 || count > uint64_t(INT32_MAX)) return ERR_STREAM;
  if (!plat::VariantFromBytes(array, data, uint32_t(count))) return ERR_NO_MEMORY;
  if (bytes) *bytes = int32_t(count);
  return ANN_OK;
}

// A reader over the bytes of a byte-array variant.
int32_t streamFromArray(const plat::VARIANT* array, AnnStreamRef* stream) {
  uint32_t count = 0;
  const uint8_t* data =
      array && array->vt == (plat::VT_ARRAY | plat::VT_UI1) ? plat::VariantBytes(array, &count) : nullptr;
  if (!data || count == 0) return ERR_BAD_ARRAY;
  return stream->MakeReader(data, count) ? ANN_OK : ERR_NO_MEMORY;
}
}  // namespace

int32_t AnnEngine::SaveLayerToArray(plat::VARIANT* array, AnnLayerHandle layer, int32_t* bytes) {
  return guardedCode([&]() -> int32_t {
    AnnLayer* l = FindLayer(layer);
    if (!l) return ERR_BAD_LAYER;
    // The variant is reset only after the layer and pointer checks, so a bad handle leaves the
    // caller's variant untouched.
    if (!array) return ERR_BAD_ARRAY;
    plat::VariantInit(array);
    if (bytes) *bytes = 0;
    AnnStreamRef stream;
    if (!stream.MakeMemory()) return ERR_NO_MEMORY;
    if (int32_t r = l->Save(stream.get(), false)) return r;
    return arrayFromStream(stream, array, bytes);
  });
}

int32_t AnnEngine::LoadLayerFromArray(const plat::VARIANT* array, AnnLayerHandle* layer) {
  if (layer) *layer = 0;
  // The layer is made outside the guard so it can be deleted after any failure, including one the
  // guard turns into an error code.
  AnnLayerHandle created = CreateLayer(0);
  AnnLayer* l = FindLayer(created);
  if (!l) return ERR_BAD_LAYER;
  int32_t r = guardedCode([&]() -> int32_t {
    AnnStreamRef stream;
    if (int32_t made = streamFromArray(array, &stream)) return made;
    return ReadLayer(l, stream.get(), false);
  });
  if (r != ANN_OK) {
    DeleteLayer(created);
    return r;
  }
  if (layer) *layer = created;
  return ANN_OK;
}

int32_t AnnEngine::SaveAllToArray(plat::VARIANT* array, int32_t* bytes) {
  return guardedCode([&]() -> int32_t {
    if (!array) return ERR_BAD_ARRAY;
    plat::VariantInit(array);
    if (bytes) *bytes = 0;
    AnnStreamRef stream;
    if (!stream.MakeMemory()) return ERR_NO_MEMORY;
    if (int32_t r = WriteAllLayers(stream.get())) return r;
    return arrayFromStream(stream, array, bytes);
  });
}

int32_t AnnEngine::LoadAllFromArray(const plat::VARIANT* array) {
  return guardedCode([&]() -> int32_t {
    AnnStreamRef stream;
    if (int32_t made = streamFromArray(array, &stream)) return made;
    return LoadAllLayers(stream.get(), true);
  });
}

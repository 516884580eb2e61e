/*
 * Connects an annotation engine, loaded from a shared library, to an imaging control, the attached
 * view. The engine calls back through the static functions of Engine, which find this control
 * again from the cookie given to it at start. HostView answers the engine's questions about the
 * view's geometry and resolution, and Overlay paints the layers over the picture. Mouse and key
 * input reaches the engine through this control's event filter on the view, and PressWatch ends
 * typing when a press lands elsewhere. Most operations first call endTextEditing, and without an
 * engine they return kErrNoEngine. BurnLayerInto sets burnTarget_ for the length of one burn, so
 * the image callbacks read and write that Bitmap instead of the view.
 */
#include "controls/annotation/annotation_control.h"
#include "controls/annotation/engine_library.h"
#include "controls/annotation/picture_transform.h"

#include "annotation/engine_interface.h"
#include "controls/annotation/window_messages.h"
#include "controls/imaging/formats/format_entry.h"
#include "controls/imaging/imaging_control.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/ole/ole.h"
#include "platform/windows/common_dialogs.h"
#include "platform/windows/window.h"
#include "runtime/dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace ann {

namespace {

// One path for the whole process, shared by every control; while it is empty, libraryPath falls
// back to the file beside the executable.
QString& libraryPathOverride() {
  static QString path;
  return path;
}

// The engine's colour and font dialogs go through the program's dialog service, like every other
// dialog of the program (and tests answer them there).
void routeEngineDialogs() {
  // The static is set up once per process, so the choosers are installed a single time however
  // many controls are built.
  static const bool routed = [] {
    plat::SetCommonDialogChoosers(
        [](plat::CHOOSECOLORA* c) {
          rt::DialogRequest r;
          r.kind = rt::DialogKind::Color;
          r.color = c->rgbResult;
          if (!rt::dialogs().commonDialog(r)) return false;
          c->rgbResult = r.color;
          return true;
        },
        [](plat::CHOOSEFONTA* f) {
          plat::LOGFONTA& lf = *f->lpLogFont;
          rt::DialogRequest r;
          r.kind = rt::DialogKind::Font;
          r.flags = rt::cdlCFScreenFonts;
          // The face name is read up to LF_FACESIZE, as it need not end in a null.
          r.fontName = QString::fromLatin1(lf.lfFaceName, qstrnlen(lf.lfFaceName, plat::LF_FACESIZE));
          // The height is in pixels at 96 per inch, either sign: for example -13 becomes 13 * 72 /
          // 96 = 9.75 points.
          r.fontSize = std::abs(lf.lfHeight) * 72.0 / 96.0;
          r.fontBold = lf.lfWeight >= plat::FW_BOLD;
          r.fontItalic = lf.lfItalic != 0;
          r.fontUnderline = lf.lfUnderline != 0;
          r.fontStrikethru = lf.lfStrikeOut != 0;
          if (!rt::dialogs().commonDialog(r)) return false;
          QFont chosen = r.font();
          // A size that comes back not positive falls back to 9.75 points, the size of the
          // control's default stamp and text fonts.
          if (r.fontSize <= 0) chosen.setPointSizeF(9.75);
          lf = plat::LogFontFromFont(chosen);
          return true;
        });
    return true;
  }();
  (void)routed;
}


// The engine burns into 1, 4, 8 or 24 bits: a picture of another depth takes the next one up,
// and anything deeper than 8 bits keeps its colours in 24.
int32_t engineDepth(int16_t bitsPerPixel) { return bitsPerPixel <= 1 ? 1 : bitsPerPixel <= 4 ? 4 : bitsPerPixel <= 8 ? 8 : 24; }

// Builds the bold defaults the constructor gives the stamp, text and button fonts.
QFont boldFont(const QString& family, double points) {
  QFont f(family);
  f.setPointSizeF(points);
  f.setBold(true);
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The layer over the attached view: transparent to the mouse (input is taken from the view
// itself), it paints the engine's layers on top of the picture.

class AnnotationControl::Overlay final : public QWidget {
 public:
  // As a child of the view, the overlay moves with it and is deleted with it. It lets mouse events
  // through to the view, where eventFilter takes them, and lets the picture show through. raise
  // puts it above the view's other children.
  Overlay(AnnotationControl* owner, QWidget* view) : QWidget(view), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("annotationOverlay"));
    follow();
    show();
    raise();
  }
  // Covers the view's client area (without its scroll bars).
  void follow() {
    // For example, an 800 x 600 view with a visible vertical bar 17 pixels wide gives a 783 x 600
    // overlay. Only visible direct children count, and the size never goes below zero.
    auto* view = parentWidget();
    int w = view->width(), h = view->height();
    for (auto* bar : view->findChildren<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!bar->isVisible()) continue;
      if (bar->orientation() == Qt::Vertical) w -= bar->width();
      else h -= bar->height();
    }
    setGeometry(0, 0, std::max(0, w), std::max(0, h));
  }

 protected:
  // The engine draws straight onto the overlay through paintLayers.
  void paintEvent(QPaintEvent*) override { owner_->paintLayers(this); }

 private:
  AnnotationControl* owner_;
};

// ---------------------------------------------------------------------------------------------
// What the engine asks of the attached view: its geometry in device pixels and its resolution.

class AnnotationControl::HostView final : public AnnHostImaging {
 public:
  // The count is kept only for the engine's sake: the object lives inside Engine, and Release
  // never deletes it or goes below zero.
  explicit HostView(AnnotationControl* owner) : owner_(owner) {}
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override { return refs_ > 0 ? --refs_ : 0; }

  // There are three cases: print, fitted, and zoomed and scrolled. Without a picture E_FAIL goes
  // back, and paintLayers then draws nothing.
  plat::HRESULT GetViewGeometry(int32_t printRequest, int32_t* displayMode, plat::RECT* view, plat::RECT* image,
                                int32_t* imageWidth, int32_t* imageHeight) override {
    img::ImagingControl* ix = owner_->attached_;
    if (!ix || !ix->hasImage()) return plat::E_FAIL;
    const int32_t w = ix->ImageWidth();
    const int32_t h = ix->ImageHeight();
    *imageWidth = w;
    *imageHeight = h;
    // For a print, the view is the print rectangle and the image is the whole picture in its own
    // pixels.
    if (printRequest) {
      *displayMode = 4;
      *view = {ix->PrintLeft(), ix->PrintTop(), ix->PrintLeft() + ix->PrintWidth(), ix->PrintTop() + ix->PrintHeight()};
      *image = {0, 0, w, h};
      return plat::S_OK;
    }
    if (ix->ViewSizeMode() == 4) {
      // The whole picture scaled into the control and centred: where the control painted it.
      const QRect fitted = ix->FittedPictureRect();
      const int32_t x = fitted.x(), y = fitted.y();
      // At least one pixel each way, so a fitted rectangle that has collapsed never gives the
      // engine an empty extent.
      const int32_t dw = std::max(1, fitted.width()), dh = std::max(1, fitted.height());
      *displayMode = 4;
      *view = {x, y, x + dw, y + dh};
      *image = {0, 0, dw, dh};
      return plat::S_OK;
    }
    // For example, a 1000 x 800 picture at zoom 1.5 scrolled to 200,100 gives image {200, 100,
    // 1500, 1200}, seen through a view the size of the overlay, which leaves out the scroll bars.
    const double z = ix->ZoomFactor();
    *displayMode = 0;
    const QRect client = owner_->overlay_ ? owner_->overlay_->rect() : ix->rect();
    *view = {0, 0, client.width(), client.height()};
    *image = {ix->ScrollPosX(), ix->ScrollPosY(), static_cast<int32_t>(std::lround(w * z)),
              static_cast<int32_t>(std::lround(h * z))};
    return plat::S_OK;
  }

  // During BurnLayerInto the burn target's resolution counts, otherwise the view's. Zero or
  // unknown becomes 96. Only the horizontal resolution is reported.
  plat::HRESULT GetResolution(double* dpi) override {
    if (const img::Bitmap* target = owner_->burnTarget_) {
      *dpi = target->resolutionX > 0 ? target->resolutionX : 96.0;
      return plat::S_OK;
    }
    img::ImagingControl* ix = owner_->attached_;
    *dpi = ix && ix->ResolutionX() > 0 ? ix->ResolutionX() : 96.0;
    return plat::S_OK;
  }

 private:
  AnnotationControl* owner_;
  uint32_t refs_ = 0;
};

// ---------------------------------------------------------------------------------------------
// A press anywhere in the program outside the attached view ends a text being typed, as a click
// elsewhere on the page does, before the press reaches its target: a thumbnail, a toolbar button
// or the menu bar then finds the text in the layer (and the page modified).

class AnnotationControl::PressWatch final : public QObject {
 public:
  // The filter is application-wide and is taken away in the destructor. Having owner as parent
  // deletes the watch with the control, and detach deletes it sooner.
  explicit PressWatch(AnnotationControl* owner) : QObject(owner), owner_(owner) { qApp->installEventFilter(this); }
  ~PressWatch() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // false always lets the press go on to its target, after the text has been taken into the
    // layer.
    if (event->type() == QEvent::MouseButtonPress && owner_->outsideAttached(watched)) owner_->endTextEditing();
    return false;
  }

 private:
  AnnotationControl* owner_;
};

// ---------------------------------------------------------------------------------------------
// The engine of this control and the callbacks it calls back through.

struct AnnotationControl::Engine {
  // Null when the library did not load or the engine would not start; error then says why.
  AnnEngineInterface* api = nullptr;
  AnnDeinitFn deinit = nullptr;
  HostView host;
  plat::HWND ownWindow = nullptr;  // the engine's window while nothing is attached
  QString error;

  explicit Engine(AnnotationControl* owner) : host(owner) {}

  // The cookie is the AnnotationControl pointer passed to init and to SetAuxCallback1.
  static AnnotationControl* of(intptr_t cookie) { return reinterpret_cast<AnnotationControl*>(cookie); }
  static int32_t onEvent(intptr_t cookie, int32_t code, int32_t param) {
    Q_EMIT of(cookie)->AnnotationEvent(code, param);
    return 0;
  }
  static int32_t onCurrentLayer(intptr_t cookie, AnnLayerHandle layer) {
    Q_EMIT of(cookie)->CurrentLayerChanged(layer);
    return 0;
  }
  // Burn-in: the engine asks for the attached picture and hands back the picture with the
  // annotations drawn into it.
  static int32_t imageSource(intptr_t aux, plat::HGLOBAL* dib, int32_t* freeAfterUse) {
    *freeAfterUse = 1;
    // The burn target takes precedence, and it is set only while BurnLayerInto burns. Otherwise
    // the view hands over a copy of its picture, or null when nothing is attached.
    if (img::Bitmap* target = of(aux)->burnTarget_) {
      *dib = img::toDibHandle(*target);
      return 0;
    }
    img::ImagingControl* ix = of(aux)->attached_;
    *dib = ix ? ix->ImageHandleCopy() : nullptr;
    return 0;
  }
  // The burned picture goes back to whoever was asked for it: the burn target or the attached
  // view. With neither, the handle is freed and ERR_NO_IMAGE is returned.
  static int32_t imageResult(intptr_t aux, plat::HGLOBAL dib) {
    if (img::Bitmap* target = of(aux)->burnTarget_) {
      // The page keeps what the packed form does not carry: its resolution and its layer bytes.
      img::Bitmap burned;
      try {
        burned = img::fromDibHandle(dib);
      } catch (...) {
        plat::GlobalFree(dib);  // the handle is this side's to free, read or not
        throw;
      }
      plat::GlobalFree(dib);
      burned.resolutionX = target->resolutionX;
      burned.resolutionY = target->resolutionY;
      burned.resolutionUnit = target->resolutionUnit;
      // The annotation bytes are moved, not copied; the moved-from target is overwritten by the
      // next line.
      burned.annotation = std::move(target->annotation);
      *target = std::move(burned);
      return 0;
    }
    img::ImagingControl* ix = of(aux)->attached_;
    if (!ix) {
      plat::GlobalFree(dib);
      return ERR_NO_IMAGE;
    }
    ix->setImageHandle(dib);
    return 0;
  }
  static int32_t drawImage(plat::HDC dc, plat::HGLOBAL dib, int32_t transparent, plat::COLORREF colour, int32_t x,
                           int32_t y, int32_t width, int32_t height, int32_t, int32_t, int32_t, int32_t) {
    // The four trailing arguments are not used; the result is turned into the engine's 1 or 0.
    return drawPicture(dc, dib, transparent != 0, colour, x, y, width, height) ? 1 : 0;
  }
  // The element's picture stays the element's: a new block comes back, or none.
  static plat::HGLOBAL transformImage(intptr_t, plat::HGLOBAL dib, int32_t operation) {
    return transformPicture(dib, operation);
  }
  static int32_t onStampPlacing(intptr_t cookie) {
    Q_EMIT of(cookie)->StampPlacing();
    return 0;
  }
};

// ---------------------------------------------------------------------------------------------

void AnnotationControl::setLibraryPath(const QString& path) { libraryPathOverride() = path; }

// The default is libannolyx.so in the executable's own folder, unless setLibraryPath named
// another.
QString AnnotationControl::libraryPath() {
  if (!libraryPathOverride().isEmpty()) return libraryPathOverride();
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libannolyx.so"));
}

// If the library or its init fails, the control still works without an engine, and EngineError
// says why. The default fonts and button text are kept in members before the engine exists, and
// are pushed to it once its callbacks are in place.
AnnotationControl::AnnotationControl(QWidget* window, Resolver resolver)
    : QObject(window), window_(window), resolver_(std::move(resolver)), engine_(std::make_unique<Engine>(this)) {
  stampFont_ = boldFont(QStringLiteral("Tahoma"), 9.75);
  textFont_ = boldFont(QStringLiteral("Tahoma"), 9.75);
  buttonFont_ = boldFont(QStringLiteral("Tahoma"), 8.25);
  buttonText_ = QStringLiteral("Click Me");

  // The dialogs are routed before the engine starts, so any dialog it opens goes through the
  // program's dialog service.
  routeEngineDialogs();
  const EngineLibrary& lib = engineLibraryAt(libraryPath());
  if (!lib.init) {
    engine_->error = lib.error;
    return;
  }
  // The engine first runs on a window of its own; detach hands it back to this window whenever
  // nothing is attached.
  engine_->ownWindow = plat::CreateDetachedWindow(640, 480);
  engine_->api = lib.init(reinterpret_cast<intptr_t>(this), engine_->ownWindow, 0);
  engine_->deinit = lib.deinit;
  if (!engine_->api) {
    engine_->error = QStringLiteral("the engine would not start");
    return;
  }
  AnnEngineInterface* e = engine_->api;
  e->SetHostCallback(HOSTCB_EVENT, annCallback(&Engine::onEvent));
  e->SetHostCallback(HOSTCB_CURRENT_LAYER, annCallback(&Engine::onCurrentLayer));
  // This makes this control the aux cookie that imageSource and imageResult receive.
  e->SetAuxCallback1(reinterpret_cast<intptr_t>(this), nullptr);
  e->SetImageSourceCallback(&Engine::imageSource);
  e->SetImageResultCallback(&Engine::imageResult);
  e->SetDrawImageCallback(&Engine::drawImage);
  e->SetTransformImageCallback(&Engine::transformImage);
  e->SetHostCallback(HOSTCB_STAMP_PLACING, annCallback(&Engine::onStampPlacing));
  fontToEngine(EPROP_STAMP_FONT, stampFont_);
  fontToEngine(EPROP_TEXT_FONT, textFont_);
  fontToEngine(EPROP_BUTTON_FONT, buttonFont_);
  textToEngine(EPROP_BUTTON_TEXT, buttonText_);
}

AnnotationControl::~AnnotationControl() {
  // The engine's layers go with the control; what it reports while tearing them down is no news to
  // the host, which may itself be half destroyed by now.
  blockSignals(true);
  // detach takes down the filters, the overlay and PressWatch. The engine is released from its
  // host before deinit, and its own window is destroyed only after deinit, since the engine may
  // use it until then.
  detach();
  if (engine_->api) {
    engine_->api->AttachImaging(nullptr);
    engine_->deinit(engine_->api);
  }
  if (engine_->ownWindow) plat::DestroyWindow(engine_->ownWindow);
}

bool AnnotationControl::EngineAvailable() const { return engine_->api != nullptr; }
QString AnnotationControl::EngineError() const { return engine_->error; }

// ---- Attachment ---------------------------------------------------------------------------------

QString AnnotationControl::AttachControlName() const { return attachName_; }
img::ImagingControl* AnnotationControl::AttachedControl() const { return attached_; }

// Does nothing without an engine. It runs first in most operations, so a half-typed text is part
// of the layer before that layer is read, stored, switched or burned.
void AnnotationControl::endTextEditing() {
  // The engine's way for its host to end the caret use of the current layer: a text being typed
  // is taken into the layer (or dropped when it is empty).
  if (engine_->api) engine_->api->SetCaret(0);
}

// Objects that are not widgets, and every press while nothing is attached, give false. Presses
// inside the view or its children are left to eventFilter.
bool AnnotationControl::outsideAttached(QObject* watched) const {
  auto* w = qobject_cast<QWidget*>(watched);
  return w && attached_ && w != attached_ && !attached_->isAncestorOf(w);
}

// Each step checks what is there, so a second call finds nothing attached and only rebinds the
// engine to its own window.
void AnnotationControl::detach() {
  delete pressWatch_.data();
  pressWatch_ = nullptr;
  if (attached_) {
    attached_->removeEventFilter(this);
    disconnect(attached_, &img::ImagingControl::PageLoaded, this, nullptr);
  }
  delete overlay_.data();
  overlay_ = nullptr;
  attached_ = nullptr;
  filtered_ = nullptr;
  if (engine_->api) {
    engine_->api->AttachImaging(nullptr);
    engine_->api->SetHostWindow(engine_->ownWindow);
  }
}

// An empty name or a missing resolver detaches. The name is stored even when it resolves to
// nothing, so AttachControlName can report a name while AttachedControl is null.
void AnnotationControl::setAttachControlName(const QString& name) {
  img::ImagingControl* target = name.isEmpty() || !resolver_ ? nullptr : resolver_(name);
  if (target == attached_ && name == attachName_) return;
  // The typing is ended while the old view is still attached, so the text lands in its layer.
  endTextEditing();
  detach();
  attachName_ = name;
  if (!target) return;
  attached_ = target;
  filtered_ = target;
  attached_->installEventFilter(this);
  // Each page the view loads brings its own stored annotation bytes into the engine.
  connect(attached_, &img::ImagingControl::PageLoaded, this, [this] { AttachedPageLoaded(); });
  overlay_ = new Overlay(this, attached_);
  // PressWatch needs an application instance to filter its events.
  if (qApp) pressWatch_ = new PressWatch(this);
  if (engine_->api) {
    engine_->api->AttachImaging(&engine_->host);
    // The engine's host window is the overlay, the same window its mouse and key messages are sent
    // against.
    engine_->api->SetHostWindow(plat::WindowFromWidget(overlay_));
  }
}

// A page with no bytes returns 0 and leaves the engine's layers as they are. Otherwise the stored
// layer is loaded and selected.
int32_t AnnotationControl::AttachedPageLoaded() {
  if (!engine_->api) return kErrNoEngine;
  if (!attached_) return ERR_HOST_VIEW;
  endTextEditing();
  const std::vector<uint8_t> bytes = attached_->AnnotationData();
  if (bytes.empty()) return 0;
  intptr_t layer = 0;
  rt::Variant data(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  return LoadLayerFromVariant(data, layer);
}

// With no current layer, the view's annotation bytes are cleared; otherwise the current layer
// replaces them, and an error from the save leaves them untouched.
int32_t AnnotationControl::StoreCurrentLayerInAttached() {
  if (!engine_->api) return kErrNoEngine;
  if (!attached_) return ERR_HOST_VIEW;
  const intptr_t layer = CurrentLayer();
  if (!layer) {
    attached_->setAnnotationData({});
    return 0;
  }
  rt::Variant data;
  int32_t bytes = 0;
  const int32_t rc = SaveLayerToVariant(data, layer, bytes);
  if (rc != 0) return rc;
  const QByteArray b = data.Bytes();
  attached_->setAnnotationData(std::vector<uint8_t>(b.begin(), b.end()));
  return 0;
}

// ---- Layers ---------------------------------------------------------------------------------------

intptr_t AnnotationControl::CurrentLayer() {
  endTextEditing();
  return engine_->api ? engine_->api->GetCurrentLayer() : 0;
}

void AnnotationControl::setCurrentLayer(intptr_t layer) {
  endTextEditing();
  // The signal goes out only when the engine took the layer, and it reports the layer the engine
  // now holds.
  if (engine_->api && engine_->api->SetCurrentLayer(layer)) Q_EMIT CurrentLayerChanged(CurrentLayer());
}

intptr_t AnnotationControl::NewLayer() {
  if (!engine_->api) return 0;
  endTextEditing();
  // The tool this control remembers is applied to the new layer, so drawing goes on with the same
  // tool.
  const AnnLayerHandle layer = engine_->api->CreateLayer(1);
  if (layer && tool_ != 0) engine_->api->SetCurrentTool(layer, tool_);
  return layer;
}

int32_t AnnotationControl::SelectLayer(intptr_t& layer) {
  if (!engine_->api) return kErrNoEngine;
  endTextEditing();
  if (!engine_->api->SetCurrentLayer(layer)) return ERR_BAD_LAYER;
  if (layer && tool_ != 0) engine_->api->SetCurrentTool(layer, tool_);
  Q_EMIT CurrentLayerChanged(CurrentLayer());
  return 0;
}

int32_t AnnotationControl::DeleteLayer(intptr_t layer) {
  if (!engine_->api) return kErrNoEngine;
  endTextEditing();
  return engine_->api->DeleteLayer(layer) ? 0 : ERR_BAD_LAYER;
}

void AnnotationControl::ClearAll() {
  endTextEditing();
  if (engine_->api) engine_->api->DeleteAllLayers();
}

// A failure also reads as 0, so an empty layer and a bad handle look alike.
int32_t AnnotationControl::LayerObjectCount(intptr_t layer) const {
  if (!engine_->api) return 0;
  int32_t count = 0;
  return engine_->api->GetElementCount(layer, &count) == 0 ? count : 0;
}

// ---- Store ------------------------------------------------------------------------------------------

int32_t AnnotationControl::SaveLayerToVariant(rt::Variant& data, intptr_t layer, int32_t& bytes) {
  // bytes is set to zero before any early return, so a failure reports no bytes. data changes only
  // on success. The engine's array is released in every case.
  bytes = 0;
  if (!engine_->api) return kErrNoEngine;
  endTextEditing();
  plat::VARIANT v;
  plat::VariantInit(&v);
  const int32_t rc = engine_->api->SaveLayerToArray(&v, layer, &bytes);
  if (rc == 0) {
    uint32_t count = 0;
    const uint8_t* p = plat::VariantBytes(&v, &count);
    data = p ? rt::Variant(QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(count))) : rt::Variant();
  }
  plat::VariantClear(&v);
  return rc;
}

// Empty data goes to the engine as an empty VARIANT, and the engine's code decides. A loaded layer
// is then selected, which applies the tool and emits CurrentLayerChanged.
int32_t AnnotationControl::LoadLayerFromVariant(const rt::Variant& data, intptr_t& layer) {
  layer = 0;
  if (!engine_->api) return kErrNoEngine;
  endTextEditing();
  const QByteArray b = data.Bytes();
  plat::VARIANT v;
  plat::VariantInit(&v);
  if (!b.isEmpty()) plat::VariantFromBytes(&v, b.constData(), static_cast<uint32_t>(b.size()));
  AnnLayerHandle handle = 0;
  int32_t rc = engine_->api->LoadLayerFromArray(&v, &handle);
  plat::VariantClear(&v);
  if (rc != 0) return rc;
  layer = handle;
  return SelectLayer(layer);
}

// ---- Tools --------------------------------------------------------------------------------------------

int32_t AnnotationControl::setCurrentTool(int32_t tool) {
  // A tool that is not valid is refused and tool_ stays as it was. A valid one is remembered even
  // without an engine or a current layer, and later layers take it from NewLayer and SelectLayer.
  if (tool != TOOL_NONE && !annIsTool(tool)) return ERR_BAD_TOOL;
  tool_ = tool;
  if (!engine_->api) return kErrNoEngine;
  const AnnLayerHandle layer = engine_->api->GetCurrentLayer();
  return layer ? engine_->api->SetCurrentTool(layer, tool) : 0;
}

int32_t AnnotationControl::SetToolAttribute(int32_t tool, int32_t attribute, int32_t value) {
  if (!engine_->api) return kErrNoEngine;
  return engine_->api->SetToolDefault(tool, attribute, value);
}

int32_t AnnotationControl::GetToolAttribute(int32_t tool, int32_t attribute, int32_t& value) const {
  if (!engine_->api) return kErrNoEngine;
  AnnValue v = 0;
  const int32_t rc = engine_->api->GetToolDefault(tool, attribute, &v);
  if (rc == 0) value = static_cast<int32_t>(v);
  return rc;
}

int32_t AnnotationControl::textToEngine(int32_t key, const QString& text) {
  if (!engine_->api) return kErrNoEngine;
  // The string is freed once the call returns, so the engine has to keep its own copy.
  plat::BSTR s = plat::SysAllocFromU16(text.toStdU16String());
  const int32_t rc = engine_->api->SetEngineProperty(key, reinterpret_cast<AnnValue>(s));
  plat::SysFreeString(s);
  return rc;
}

int32_t AnnotationControl::fontToEngine(int32_t key, const QFont& font) {
  if (!engine_->api) return kErrNoEngine;
  // The LOGFONTA lives on the stack only for the length of the call.
  plat::LOGFONTA lf = plat::LogFontFromFont(font);
  return engine_->api->SetEngineProperty(key, reinterpret_cast<AnnValue>(&lf));
}

// The member takes the new text even when there is no engine to pass it to.
int32_t AnnotationControl::setStampDefaultText(const QString& text) { return textToEngine(EPROP_STAMP_TEXT, stampText_ = text); }
int32_t AnnotationControl::setButtonDefaultText(const QString& text) { return textToEngine(EPROP_BUTTON_TEXT, buttonText_ = text); }
int32_t AnnotationControl::setImageToolPicture(const QImage& picture) {
  if (!engine_->api) return kErrNoEngine;
  // A null picture sets the tool's picture to null; a picture that cannot be packed into 24 bits
  // returns ERR_BAD_VALUE.
  plat::HGLOBAL dib = picture.isNull() ? nullptr : plat::PackedDibFromImage(picture, 24);
  if (!picture.isNull() && !dib) return ERR_BAD_VALUE;
  // The engine keeps a copy; the block stays ours.
  const int32_t rc = engine_->api->SetToolDefault(TOOL_IMAGE, PROP_IMAGE, reinterpret_cast<AnnValue>(dib));
  const intptr_t layer = engine_->api->GetCurrentLayer();
  // The current layer is given the picture too, but only when the default was accepted.
  if (rc == ANN_OK && layer)
    engine_->api->SetLayerToolDefault(layer, TOOL_IMAGE, PROP_IMAGE, reinterpret_cast<AnnValue>(dib));
  plat::GlobalFree(dib);
  return rc;
}
int32_t AnnotationControl::setStampFont(const QFont& font) { return fontToEngine(EPROP_STAMP_FONT, stampFont_ = font); }
int32_t AnnotationControl::setTextFont(const QFont& font) { return fontToEngine(EPROP_TEXT_FONT, textFont_ = font); }
int32_t AnnotationControl::setButtonFont(const QFont& font) { return fontToEngine(EPROP_BUTTON_FONT, buttonFont_ = font); }

// ---- Selection and clipboard ----------------------------------------------------------------------

bool AnnotationControl::HasSelection() const {
  return engine_->api && engine_->api->HasSelection(engine_->api->GetCurrentLayer());
}

bool AnnotationControl::CanPaste() const { return engine_->api && engine_->api->IsLayerOnClipboard(); }

// Nothing is checked before the delete, and 0 is returned whatever was selected.
int32_t AnnotationControl::DeleteSelected() {
  if (!engine_->api) return kErrNoEngine;
  engine_->api->DeleteSelectedElements();
  return 0;
}

int32_t AnnotationControl::CopySelected() {
  if (!engine_->api) return kErrNoEngine;
  const AnnLayerHandle layer = engine_->api->GetCurrentLayer();
  if (!engine_->api->HasSelection(layer)) return ERR_NO_SELECTION;
  return engine_->api->CopyLayerToClipboard(layer, 1);
}

int32_t AnnotationControl::CutSelected() {
  // Nothing is deleted unless the copy reached the clipboard.
  const int32_t rc = CopySelected();
  return rc == 0 ? DeleteSelected() : rc;
}

int32_t AnnotationControl::PasteAnnotations() {
  if (!engine_->api) return kErrNoEngine;
  return engine_->api->PasteObjects(engine_->api->GetCurrentLayer());
}

int32_t AnnotationControl::SelectAll(intptr_t& layer, bool select) {
  if (!engine_->api) return kErrNoEngine;
  endTextEditing();
  return engine_->api->SelectAllElements(layer, select ? 1 : 0);
}

// ---- Burn-in ---------------------------------------------------------------------------------------

int32_t AnnotationControl::BurnIn(intptr_t& layer) {
  // The layer handle is only checked. The burn runs with burnTarget_ null, so the picture comes
  // from the attached view and goes back to it, at the depth that burnDepth_ maps to.
  if (!engine_->api) return kErrNoEngine;
  endTextEditing();
  if (!engine_->api->IsLayer(layer)) return ERR_BAD_LAYER;
  if (!attached_ || !attached_->hasImage()) return ERR_NO_IMAGE;
  return engine_->api->BurnInLayers(engineDepth(burnDepth_));
}

int32_t AnnotationControl::BurnLayerInto(const rt::Variant& data, img::Bitmap& picture) {
  if (!engine_->api) return kErrNoEngine;
  if (picture.isNull()) return ERR_NO_IMAGE;
  // The engine's layers are cleared before and after, so only this layer is burned. The page goes
  // back with the engine holding no layers.
  ClearAll();
  intptr_t layer = 0;
  int32_t rc = LoadLayerFromVariant(data, layer);
  if (rc == 0) rc = SelectAll(layer, true);
  // Ink on a black-and-white page is black unless it is white: drawn into the page's two colours
  // directly, a light colour (green, yellow) would come out as paper and wipe the black under it.
  // The marks are drawn in colour, and every pixel they left that is not white goes black.
  const bool bilevel = picture.bitsPerPixel() == 1 && img::pixelKindOf(picture) == img::PixelKind::Bilevel;
  img::Bitmap colour;
  if (bilevel) colour = picture.toColor24();
  img::Bitmap& target = bilevel ? colour : picture;
  if (rc == 0) {
    // The callbacks look at burnTarget_ only for the length of this call.
    burnTarget_ = &target;
    rc = engine_->api->BurnInLayers(engineDepth(static_cast<int16_t>(target.bitsPerPixel())));
    burnTarget_ = nullptr;
  }
  if (rc == 0 && bilevel) {
    // Black is whichever index palette entry 0 is not: for a palette of {white, black} it is 1,
    // and white pixels get 0.
    const uint32_t black = qGray(picture.palette()[0]) == 0 ? 0 : 1;
    for (int32_t y = 0; y < picture.height(); ++y)
      for (int32_t x = 0; x < picture.width(); ++x)
        picture.setIndex(x, y, (colour.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? 1 - black : black);
  }
  // This runs even after a failure, so the loaded layer never stays in the engine.
  ClearAll();
  return rc;
}

// ---- Drawing and input ----------------------------------------------------------------------------

void AnnotationControl::paintLayers(QWidget* on) {
  // Nothing is painted without an engine, a picture or at least one layer.
  if (!engine_->api || !attached_ || !attached_->hasImage() || engine_->api->GetLayerCount() == 0) return;
  QPainter p(on);
  // The device context wraps the overlay's painter only for this one draw.
  plat::HDC dc = plat::CreatePainterDC(&p);
  int32_t mode = 0, w = 0, h = 0;
  plat::RECT view{}, image{};
  if (engine_->host.GetViewGeometry(0, &mode, &view, &image, &w, &h) == plat::S_OK)
    engine_->api->Draw(dc, &view, &image, 0, 0, 0, 0);
  plat::DeleteDC(dc);
}

bool AnnotationControl::eventFilter(QObject* watched, QEvent* event) {
  // Only the attached view is handled; every other object goes to the base filter.
  if (watched != filtered_ || !engine_->api) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Resize:
    case QEvent::LayoutRequest:
      if (overlay_) overlay_->follow();
      break;
    case QEvent::FocusOut: {
      // The keys leave the view (Tab, the menu bar, another window): the typing is over. A popup
      // leaves the focus where it was, and the engine's own editor lies inside the view.
      // A view that is going (no imaging control any more) takes its layer along untouched.
      QWidget* now = QApplication::focusWidget();
      if (qobject_cast<img::ImagingControl*>(watched) && attached_ &&
          (!now || (now != attached_ && !attached_->isAncestorOf(now))))
        endTextEditing();
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      // The overlay is refitted first, since scroll bars can appear or vanish between events.
      if (overlay_) overlay_->follow();
      // A zero message means the event has no window-message form.
      const WindowMessage m = mouseMessage(*static_cast<QMouseEvent*>(event));
      if (!m.message || !overlay_) break;
      const int32_t rc = engine_->api->HandleMessage(plat::WindowFromWidget(overlay_), m.message, m.wParam, m.lParam);
      // Input the engine took (drawing, selecting, moving an annotation) is not also a pan or a
      // rubber band of the view underneath.
      if (rc != ANN_NOT_HANDLED) return true;
      break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      if (!overlay_) break;
      const auto& key = *static_cast<QKeyEvent*>(event);
      bool handled = false;
      // The key message and the character message both go to the engine; if the engine takes
      // either, the view never sees the event.
      for (const WindowMessage& m : {keyMessage(key), charMessage(key)}) {
        if (m.message &&
            engine_->api->HandleKey(plat::WindowFromWidget(overlay_), m.message, m.wParam, m.lParam) != ANN_NOT_HANDLED)
          handled = true;
      }
      if (handled) return true;
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ann

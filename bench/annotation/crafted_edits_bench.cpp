// Edits of large layers next to plain twins of the same size, each timed without the reading that
// sets it up:
//   delete_selected   200,000 rectangles, every one selected, deleted as the selection; twin: the
//                     same layer with nothing selected, every element deleted.
//   raise_selected    the same selection brought to the front, then sent to the back; twin: the
//                     unselected layer's order reversed twice.
//   delete_grouped    60,000 rectangles in 30,000 groups, every element deleted; twin: the same
//                     rectangles in no group.
//   group_of_each     each of those 60,000 asked for its group; twin: the same without groups.
//   find_layers       20,000 layers, each found by its handle (its element count asked) while the
//                     engine's layers are walked; twin: one layer asked 20,000 times.
//   load_selected     100,000 rectangles stored selected, read; twin: stored unselected.
//   paste_control     100,000 rectangles pasted by the program's annotation control into the
//                     layer over a page shown in a window, as Edit > Paste does; twin: the same
//                     paste by the engine alone (PasteObjects), no window.
// The crafted row is to stay within a small factor of its twin, whatever its selection and groups.
#include "bench/annotation/bench_main.h"
#include "bench/annotation/crafted_engine.h"
#include "tests/annotation/layer_bytes.h"

#include <QWidget>
#include <string>
#include <vector>

#include "annotation/elements/element.h"
#include "annotation/engine.h"
#include "annotation/layer.h"
#include "controls/annotation/annotation_control.h"
#include "controls/imaging/imaging_control.h"
#include "platform/graphics/gdi.h"
#include "platform/windows/window.h"

namespace {

constexpr int32_t kSelected = 200000;
constexpr int32_t kGroups = 30000;
constexpr int32_t kLayers = 20000;
constexpr int32_t kLoaded = 100000;
constexpr int32_t kPasted = 100000;

// count rectangles spread over an 800 x 600 page, the ones of each pair in one group when grouped,
// every one selected when asked, as a layer saves them.
std::vector<uint8_t> rectangles(int32_t count, bool grouped, bool selected) {
  AnnLayer* layer = newLayer();
  int32_t groupId = 0;
  for (int32_t i = 0; i < count; ++i) {
    layer->SetCurrentTool(TOOL_RECTANGLE);
    AnnElement* e = layer->CurrentElement();
    const int32_t x = (i * 7) % 760, y = (i * 13) % 560;
    plat::RECT r{lx(x), ly(y), lx(x + 30), ly(y + 30)};
    bool changed = false;
    e->SetProperty(PROP_RECT, reinterpret_cast<AnnValue>(&r), &changed);
    const int32_t id = layer->PlaceElement(nullptr, false, false);
    if (grouped) {
      if (i % 2 == 0) layer->CreateGroup(nullptr, 0, &groupId);
      layer->AddElementToGroup(groupId, id);
    }
  }
  layer->SetCurrentTool(TOOL_POINTER);
  if (selected) layer->SelectAll(1);
  std::vector<uint8_t> bytes = annSavedLayer(layer);
  drop(layer);
  return bytes;
}

enum class Edit { DeleteSelected, RaiseSelected, DeleteGrouped, GroupOfEach };

void edit(benchmark::State& state, Edit what, bool crafted) {
  const bool grouped = what == Edit::DeleteGrouped || what == Edit::GroupOfEach;
  const std::vector<uint8_t> bytes = rectangles(grouped ? 2 * kGroups : kSelected, grouped && crafted, false);
  for (auto _ : state) {
    state.PauseTiming();
    AnnLayer* layer = newLayer();
    if (annLoadLayer(layer, bytes) != ANN_OK) state.SkipWithError("read failed");
    if (crafted && !grouped) layer->SelectAll(1);
    std::vector<int32_t> ids;
    for (int32_t id = layer->GetFirstElement(); id != 0; id = layer->GetNextElement()) ids.push_back(id);
    state.ResumeTiming();
    switch (what) {
      case Edit::DeleteSelected:
        if (crafted)
          layer->DeleteSelectedElements();
        else
          layer->DeleteAllElements();
        break;
      case Edit::RaiseSelected:
        if (crafted) {
          layer->BringSelectionToFront();
          layer->SendSelectionToBack();
        } else {
          layer->ReverseElementOrder();
          layer->ReverseElementOrder();
        }
        break;
      case Edit::DeleteGrouped:
        layer->DeleteAllElements();
        break;
      case Edit::GroupOfEach: {
        int64_t sum = 0;
        for (int32_t id : ids) {
          int32_t group = 0;
          layer->GetElementGroup(id, &group);
          sum += group;
        }
        benchmark::DoNotOptimize(sum);
        break;
      }
    }
    state.PauseTiming();
    drop(layer);
    state.ResumeTiming();
  }
  state.counters["elements"] = double(grouped ? 2 * kGroups : kSelected);
}

void findLayers(benchmark::State& state, bool crafted) {
  std::vector<AnnLayerHandle> made;
  for (int32_t i = 0; i < (crafted ? kLayers : 1); ++i) made.push_back(engine().CreateLayer(0));
  for (auto _ : state) {
    int64_t sum = 0;
    if (crafted) {
      for (AnnLayerHandle l = engine().GetFirstLayer(); l != 0; l = engine().GetNextLayer()) {
        int32_t count = 0;
        engine().GetElementCount(l, &count);
        sum += count + 1;
      }
    } else {
      for (int32_t i = 0; i < kLayers; ++i) {
        int32_t count = 0;
        engine().GetElementCount(made.front(), &count);
        sum += count + 1;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  for (AnnLayerHandle l : made) engine().DeleteLayer(l);
}

void loadSelected(benchmark::State& state, bool crafted) {
  const std::vector<uint8_t> bytes = rectangles(kLoaded, false, crafted);
  for (auto _ : state) {
    state.PauseTiming();
    AnnLayer* layer = newLayer();
    state.ResumeTiming();
    if (annLoadLayer(layer, bytes) != ANN_OK) state.SkipWithError("read failed");
    state.PauseTiming();
    drop(layer);
    state.ResumeTiming();
  }
  state.counters["bytes"] = double(bytes.size());
}

// A window with the page view and the annotation control attached to it, as the main window has
// them; the control loads the engine library from beside this program.
struct ShownPage {
  QWidget window;
  img::ImagingControl* ixMain = nullptr;
  ann::AnnotationControl* nxMain = nullptr;
  ShownPage() {
    window.resize(1000, 800);
    ixMain = new img::ImagingControl(&window);
    ixMain->setName(QStringLiteral("ixMain"));
    ixMain->CreateBlankImage(2480, 3508, 24, 0xFFFFFF);
    ixMain->setGeometry(0, 0, 1000, 800);
    nxMain = new ann::AnnotationControl(&window, [this](const QString& name) {
      return name == QStringLiteral("ixMain") ? ixMain : nullptr;
    });
    nxMain->setAttachControlName(QStringLiteral("ixMain"));
    window.show();
  }
};

void pasteControl(benchmark::State& state, bool crafted) {
  const std::vector<uint8_t> bytes = rectangles(kPasted, false, false);
  AnnLayer* source = newLayer();
  annLoadLayer(source, bytes);
  engine().CopyLayerToClipboard(reinterpret_cast<AnnLayerHandle>(source), 0);
  drop(source);
  // Made once and never destroyed: a window cannot go after the application has.
  static ShownPage* page = nullptr;
  if (crafted && !page) page = new ShownPage;
  if (crafted && !page->nxMain->EngineAvailable()) state.SkipWithError("no engine library");
  for (auto _ : state) {
    state.PauseTiming();
    AnnLayer* target = crafted ? nullptr : newLayer();
    if (crafted) {
      page->nxMain->ClearAll();
      page->nxMain->NewLayer();
      QApplication::processEvents();
    }
    state.ResumeTiming();
    const int32_t r = crafted ? page->nxMain->PasteAnnotations()
                              : engine().PasteObjects(reinterpret_cast<AnnLayerHandle>(target));
    if (crafted) QApplication::processEvents();  // the window shows what was pasted
    if (r != ANN_OK) state.SkipWithError("paste failed");
    state.PauseTiming();
    if (target) drop(target);
    state.ResumeTiming();
  }
  state.counters["elements"] = kPasted;
}

struct Rows {
  Rows() {
    const struct {
      const char* name;
      Edit edit;
    } edits[] = {{"delete_selected", Edit::DeleteSelected},
                 {"raise_selected", Edit::RaiseSelected},
                 {"delete_grouped", Edit::DeleteGrouped},
                 {"group_of_each", Edit::GroupOfEach}};
    for (const auto& row : edits)
      for (const bool crafted : {false, true})
        benchmark::RegisterBenchmark((std::string("crafted/") + row.name + (crafted ? "/crafted" : "/plain")).c_str(),
                                     edit, row.edit, crafted)
            ->Unit(benchmark::kMillisecond);
    const struct {
      const char* name;
      void (*run)(benchmark::State&, bool);
    } others[] = {{"find_layers", findLayers}, {"load_selected", loadSelected}, {"paste_control", pasteControl}};
    for (const auto& row : others)
      for (const bool crafted : {false, true})
        benchmark::RegisterBenchmark((std::string("crafted/") + row.name + (crafted ? "/crafted" : "/plain")).c_str(),
                                     row.run, crafted)
            ->Unit(benchmark::kMillisecond);
  }
} rows;

}  // namespace

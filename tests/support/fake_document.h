#pragma once
// The document's window and annotation engine as tests give them: a view that records what it is
// asked to show and answers questions from a queue, and an engine that tells layers apart by their
// bytes.
#include "workspace/document/document_view.h"
#include "workspace/document/layer_engine.h"

#include "runtime/dialogs.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

using ws::CommandState;
using ws::DocState;
using ws::SaveName;
using ws::ShownPage;

struct FakeView : ws::DocumentView {
  QStringList calls;
  std::deque<int> answers;  // for ask(), in order
  bool yesToAll = false;    // every question past the queue is answered Yes
  std::function<void()> whileAsked;  // what happens while a question is shown (another program at work)
  QStringList questions, errors;
  std::optional<QString> savePath;
  int16_t saveFormat = 0;  // the format chosen in the save dialog's list with savePath
  QString title;
  std::vector<CommandState> commands;
  std::pair<bool, bool> pageButtons{false, false};
  QString login;
  // The page view: the page shown and what the user did to it.
  int shown = -1;
  img::Bitmap picture;
  QByteArray layer;
  bool pictureEdited = true;  // false: only the annotations were changed

  int ask(const QString& q, int) override {
    questions << q;
    if (whileAsked) whileAsked();
    if (answers.empty() && yesToAll) return rt::vbYes;
    if (answers.empty()) ADD_FAILURE() << "unexpected question: " << q.toStdString();
    const int a = answers.empty() ? rt::vbCancel : answers.front();
    if (!answers.empty()) answers.pop_front();
    return a;
  }
  void showError(const QString& t) override {
    errors << t;
    calls << "showError";
  }
  std::optional<SaveName> askSavePath(int16_t) override {
    if (!savePath) return std::nullopt;
    return SaveName{*savePath, saveFormat};
  }
  void setTitle(const QString& c) override { title = c; }
  void showLogin(const QString& user) override { login = user; }
  void showCommands(DocState s, const std::vector<CommandState>& c, bool modes) override {
    commands = c;
    if (modes) calls << (s == DocState::NoDocument ? "modes none" : "modes open");
  }
  void enablePageButtons(bool p, bool n) override { pageButtons = {p, n}; }
  void showNewDocument(bool chooseLayout, bool multi) override {
    calls << (!chooseLayout ? "new document" : multi ? "layout thumbs" : "layout page");
  }
  void showPage(int index, img::Bitmap p, const QByteArray& l) override {
    calls << QStringLiteral("showPage %1").arg(index);
    shown = index;
    picture = std::move(p);
    layer = l;
  }
  void showPages() override { calls << "showPages"; }
  void showNoDocument() override {
    calls << "showNoDocument";
    shown = -1;
    picture = img::Bitmap();
  }
  ShownPage shownPage() override {
    calls << "shownPage";
    return {picture, layer, pictureEdited};
  }
  void commitPendingEdit() override { calls << "commitPendingEdit"; }
};

// Takes in layers that start with "ok", writing them in its own form; burning in paints the
// picture's first pixel black.
struct FakeEngine : ws::LayerEngine {
  QByteArray takeIn(const QByteArray& read) override { return read.startsWith("ok") ? "engine:" + read : QByteArray(); }
  int32_t burnIn(img::Bitmap& picture, const QByteArray&) override {
    picture.setIndex(0, 0, 0);
    return burnFails;
  }
  int32_t burnFails = 0;
};

}  // namespace testsupport

#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/notification_center.h"
#include "platform/views/button.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/text_field.h"
#include "platform/views/text_view.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "ui/console_history.h"

// The in-app developer log console. Created at launch, it collects every consoleLog line for the
// life of the process, stamped with the moment it was logged, and shows them on demand in a
// floating panel over the application: a tool bar (close, clear, smaller and larger text,
// search), a search bar that opens under it, and the read-only text. The panel moves by
// dragging and resizes by its corner handle or by pinching. Main thread, except addLog.
class ZVConsoleBoard : public std::enable_shared_from_this<ZVConsoleBoard> {
  struct PassKey {};

 public:
  explicit ZVConsoleBoard(PassKey) {}

  // The one console, created with its panel and registered for log lines on the first call.
  static std::shared_ptr<ZVConsoleBoard> borad();
  // Drops the shared console (it stops collecting); the next borad() makes a new one. For tests.
  static void resetShared();

  // Observer of the log notification. Stamps the line on the posting thread and appends it on
  // the main queue, so the history is only touched on the main thread.
  void addLog(const core::Notification& notification);

  // Puts the panel on screen, showing the history up to its end, in a window of its own in front
  // of every other: what comes up after it (an alert, the rating prompt, a system sheet) lies
  // beneath it.
  void show();
  // Takes the panel (and its window) off screen; the history stays.
  void close();
  bool isShown() const { return contentView && contentView->superview() != nullptr; }
  // Empties the history, the search and the text area.
  void clean();
  // The text one point smaller (not below 6) or larger (not above 17).
  void down();
  void up();

  // Opens or closes the search bar; closing it clears the search.
  void searchClick(views::Button& sender);
  // Searches for the field's word and shows the first match.
  void done();
  // The previous or next match, if there is one.
  void pre();
  void next();
  // Finds `word` in the text shown, case-insensitively; no word removes every highlight.
  void searchWord(const std::optional<std::string>& word);
  // Highlights every match, the current one on white, and scrolls it into view.
  void jumpSepicalSearchPlace();
  void nextSearchResult();
  void preSearchResult();
  // Empties the field and the search.
  void cleanSearchResult();

  void dragMe(views::PanGestureRecognizer& pan);
  void dragArrow(views::PanGestureRecognizer& pan);
  void handlePinch(views::PinchGestureRecognizer& pinch);

  // The front-most window shown: the panel's own while it is up.
  static std::shared_ptr<views::Window> keyWindow();
  // Above the system's prompts and sheets.
  static constexpr double kWindowLevel = 10000;

  const ConsoleHistory& historyLogs() const { return historyLogs_; }
  // Matches in the text shown, in text order.
  const std::vector<ConsoleMatch>& searchsResult() const { return searchsResult_; }
  std::ptrdiff_t currentSearchIndex() const { return currentSearchIndex_; }

  std::shared_ptr<views::View> contentView;
  std::shared_ptr<views::View> toolView;
  std::shared_ptr<views::View> searchToolView;
  std::shared_ptr<views::TextView> textView;
  std::shared_ptr<views::TextField> searchTextField;
  std::shared_ptr<views::Button> closeBtn;
  std::shared_ptr<views::Button> cleanBtn;
  std::shared_ptr<views::Button> downBtn;
  std::shared_ptr<views::Button> upBtn;
  std::shared_ptr<views::Button> searchBtn;
  std::shared_ptr<views::Button> preBtn;
  std::shared_ptr<views::Button> nextBtn;
  std::shared_ptr<views::Button> doneBtn;
  // The corner handle that resizes the panel.
  std::shared_ptr<views::View> arrowView;

  static constexpr double kMinWidth = 220;
  static constexpr double kMinHeight = 140;
  static constexpr double kToolBarHeight = 25;
  static constexpr double kSearchBarHeight = 30;
  static constexpr double kMinFontSize = 6;
  static constexpr double kMaxFontSize = 17;

 private:
  void createBoard();
  void addNoti();
  void appendToHistory(const std::string& entry);
  void showHistoryAtEnd();
  void setFontSize(double size);

  ConsoleHistory historyLogs_;
  std::vector<ConsoleMatch> searchsResult_;
  std::ptrdiff_t currentSearchIndex_ = 0;
  std::shared_ptr<views::LayoutConstraint> searchBarHeight_;
  // Made at each show: a window is known to the application it was first shown in.
  std::shared_ptr<views::Window> panelWindow_;
  bool refreshPending_ = false;
  double lastPinchScale_ = 1;
  core::ObserverToken logObserver_;
};

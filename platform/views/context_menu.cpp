#include "platform/views/context_menu.h"

#include <algorithm>

#include "platform/views/gesture_recognizer.h"
#include "platform/views/image_view.h"

namespace views {
namespace {

constexpr double kMargin = 8;
constexpr double kSidePadding = 16;
constexpr double kImageSize = 20;

Color titleColor(const MenuAction& a) {
  if (a.isDisabled()) return Color::rgb255(170, 170, 175);
  if (a.isDestructive()) return Color::systemRed();
  return Color::black();
}

}  // namespace

std::shared_ptr<ContextMenuView> ContextMenuView::present(const std::shared_ptr<View>& window,
                                                          const Rect& source, Menu menu,
                                                          std::function<void()> onDismiss) {
  auto view = std::make_shared<ContextMenuView>(std::move(menu), source);
  view->onDismiss_ = std::move(onDismiss);
  if (!window) return view;
  view->setFrame(window->bounds());
  window->addSubview(view);
  view->build();
  return view;
}

std::shared_ptr<ContextMenuView> ContextMenuView::present(View& view, const Rect& rect,
                                                          const ContextMenuConfiguration& config) {
  if (!config.actionProvider) return nullptr;
  std::optional<Menu> menu = config.actionProvider({});
  if (!menu) return nullptr;
  std::shared_ptr<View> window = view.rootView();
  return present(window, view.convertRectTo(rect, window.get()), std::move(*menu));
}

ContextMenuView::ContextMenuView(Menu menu, Rect source) : menu_(std::move(menu)), source_(source) {
  setBackgroundColor(Color::black().withAlpha(0.2));
}

void ContextMenuView::build() {
  if (panel_) return;
  panel_ = View::make();
  panel_->setBackgroundColor(Color::rgb255(249, 249, 249));
  panel_->layer().setCornerRadius(13);
  panel_->setClipsToBounds(true);
  panel_->setUserInteractionEnabled(false);
  addSubview(panel_);

  double y = 0;
  if (!menu_.title.empty()) {
    auto title = Label::make({kSidePadding, 0, kWidth - 2 * kSidePadding, kTitleHeight});
    title->setText(menu_.title);
    title->setFont(Font::system(13));
    title->setTextColor(Color::rgb255(128, 128, 133));
    title->setTextAlignment(TextAlignment::center);
    panel_->addSubview(title);
    y = kTitleHeight;
  }
  for (const MenuAction& a : menu_.children) {
    if (a.isHidden()) continue;
    if (y > 0) {
      auto line = View::make({0, y, kWidth, 0.5});
      line->setBackgroundColor(Color::rgb255(214, 214, 218));
      panel_->addSubview(line);
    }
    auto row = View::make({0, y, kWidth, kRowHeight});
    auto label = Label::make({kSidePadding, 0, kWidth - 3 * kSidePadding - kImageSize, kRowHeight});
    label->setText(a.title);
    label->setFont(Font::system(17));
    label->setTextColor(titleColor(a));
    row->addSubview(label);
    if (a.image) {
      auto image =
          ImageView::make(a.image->withRenderingMode(Image::RenderingMode::alwaysTemplate));
      image->setFrame({kWidth - kSidePadding - kImageSize, (kRowHeight - kImageSize) / 2,
                       kImageSize, kImageSize});
      image->setContentMode(ContentMode::scaleAspectFit);
      image->setTintColor(titleColor(a));
      row->addSubview(image);
    }
    panel_->addSubview(row);
    shown_.push_back(&a);
    y += kRowHeight;
  }

  std::weak_ptr<ContextMenuView> weak = std::static_pointer_cast<ContextMenuView>(self());
  auto tap = TapGestureRecognizer::make([weak](GestureRecognizer& g) {
    if (auto v = weak.lock()) v->tapped(g.location(v.get()));
  });
  addGestureRecognizer(tap);
  setNeedsLayout();
}

void ContextMenuView::layoutSubviews() {
  if (!panel_) return;
  Rect b = bounds();
  double height = (menu_.title.empty() ? 0 : kTitleHeight) + kRowHeight * double(shown_.size());
  double x = std::clamp(source_.midX() - kWidth / 2, kMargin,
                        std::max(kMargin, b.width() - kWidth - kMargin));
  // Below the pressed item when it fits, else above it, else as low as the screen allows.
  double y = source_.maxY() + kMargin;
  if (y + height > b.height() - kMargin) y = source_.minY() - kMargin - height;
  y = std::clamp(y, kMargin, std::max(kMargin, b.height() - height - kMargin));
  panel_->setFrame({x, y, kWidth, height});
}

void ContextMenuView::tapped(Point p) {
  Rect panel = panelFrame();
  if (!panel.contains(p)) {
    dismiss();
    return;
  }
  double top = panel.y() + (menu_.title.empty() ? 0 : kTitleHeight);
  if (p.y < top) return;
  auto index = static_cast<std::size_t>((p.y - top) / kRowHeight);
  if (index >= shown_.size()) return;
  const MenuAction* action = shown_[index];
  if (action->isDisabled()) return;
  // The handler may outlive this view (it usually reloads the list the menu came from).
  MenuAction chosen = *action;
  dismiss();
  if (chosen.handler) chosen.handler(chosen);
}

void ContextMenuView::dismiss() {
  std::shared_ptr<View> keep = self();
  removeFromSuperview();
  if (auto done = std::exchange(onDismiss_, nullptr)) done();
}

}  // namespace views

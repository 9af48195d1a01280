#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/views/control.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"

namespace views {

enum class ButtonType { custom, system };

// A control with a title, an image and a background image per state. A state without its own
// value falls back to normal. Image and title sit side by side, centred as a group within the
// bounds less the content insets, each moved by its own insets.
class Button : public Control {
 public:
  static std::shared_ptr<Button> make(ButtonType type = ButtonType::custom) {
    return std::make_shared<Button>(type);
  }
  explicit Button(ButtonType type = ButtonType::custom, const Rect& frame = {});
  explicit Button(const Rect& frame) : Button(ButtonType::custom, frame) {}
  const char* className() const override { return "Button"; }
  std::string description() const override;
  std::optional<std::string> textContent() const override { return currentTitle(); }

  ButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, unsigned state = control_state::normal);
  std::optional<std::string> title(unsigned state) const;
  void setAttributedTitle(std::optional<AttributedString> title,
                          unsigned state = control_state::normal);
  void setTitleColor(std::optional<Color> color, unsigned state = control_state::normal);
  std::optional<Color> titleColor(unsigned state) const;
  void setImage(ImageRef image, unsigned state = control_state::normal);
  ImageRef image(unsigned state) const;
  void setBackgroundImage(ImageRef image, unsigned state = control_state::normal);
  ImageRef backgroundImage(unsigned state) const;

  std::optional<std::string> currentTitle() const;
  Color currentTitleColor() const;
  ImageRef currentImage() const;
  ImageRef currentBackgroundImage() const;

  // Made on first use.
  std::shared_ptr<Label> titleLabel();
  std::shared_ptr<ImageView> imageView();

  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& insets);
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& insets);
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& insets);

  Size intrinsicContentSize() const override;
  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;
  void stateDidChange() override;
  void tintColorDidChange() override;

 private:
  template <class T>
  static std::optional<T> lookup(const std::map<unsigned, T>& m, unsigned state);
  void refresh();
  Size titleSize() const;
  Size imageSize() const;

  ButtonType type_;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, AttributedString> attributedTitles_;
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, ImageRef> images_;
  std::map<unsigned, ImageRef> backgrounds_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<ImageView> backgroundView_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
};

// An on/off switch of the phone's fixed size (51 x 31): tapping toggles it and sends value
// changed.
class Switch : public Control {
 public:
  static std::shared_ptr<Switch> make() { return std::make_shared<Switch>(); }
  explicit Switch(const Rect& frame = {});
  const char* className() const override { return "Switch"; }

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  Color onTintColor() const { return onTint_; }
  void setOnTintColor(const Color& c);
  Color thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(const Color& c);

  Size intrinsicContentSize() const override { return {51, 31}; }
  Size sizeThatFits(Size) const override { return {51, 31}; }
  void setFrame(const Rect& frame) override;
  void layoutSubviews() override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;

 private:
  void apply(bool animated);
  bool on_ = false;
  Color onTint_ = Color::systemGreen();
  Color offTrack_ = Color::rgb255(233, 233, 234);
  Color thumbTint_ = Color::white();
  std::shared_ptr<View> thumb_;
};

enum class ActivityIndicatorStyle { medium, large };

// A spinner of twelve fading spokes that turns in steps while animating; hidden when stopped
// unless told otherwise.
class ActivityIndicator : public View {
 public:
  static std::shared_ptr<ActivityIndicator> make(
      ActivityIndicatorStyle style = ActivityIndicatorStyle::medium) {
    return std::make_shared<ActivityIndicator>(style);
  }
  explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::medium);
  const char* className() const override { return "ActivityIndicator"; }

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  Color color() const { return color_; }
  void setColor(const Color& c);
  ActivityIndicatorStyle style() const { return style_; }

  Size intrinsicContentSize() const override;
  Size sizeThatFits(Size) const override { return intrinsicContentSize(); }
  void draw(gfx::GraphicsContext& ctx, const Rect& rect) override;

 private:
  ActivityIndicatorStyle style_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
  Color color_ = Color::rgb255(153, 153, 153);
};

}  // namespace views

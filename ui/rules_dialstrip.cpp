#include "ui/rules_dialstrip.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/views/shape_layer.h"

namespace {

// Clears the flag however the pass ends.
class PassFlag {
 public:
  explicit PassFlag(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~PassFlag() { flag_ = was_; }
  PassFlag(const PassFlag&) = delete;
  PassFlag& operator=(const PassFlag&) = delete;

 private:
  bool& flag_;
  bool was_;
};

}  // namespace

// ---- shared ruler ----

Tavrillon_RulerStrip::Tavrillon_RulerStrip(const gfx::Rect& frame, const Tavrillon_RulerLook& look,
                                           std::int64_t initialValue)
    : views::View(frame), look_(look), value_(initialValue) {}

Tavrillon_RulerStrip::~Tavrillon_RulerStrip() = default;

void Tavrillon_RulerStrip::setupViews() {
  setBackgroundColor(gfx::Color::clear());
  scrollView = views::ScrollView::make();
  scrollView->setShowsHorizontalScrollIndicator(false);
  scrollView->setShowsVerticalScrollIndicator(false);
  scrollView->setAlwaysBounceHorizontal(true);
  scrollView->setAlwaysBounceVertical(false);
  scrollView->setDecelerationRate(views::deceleration_rate::fast);
  scrollView->setDelegate(std::weak_ptr<views::ScrollViewDelegate>(
      std::static_pointer_cast<Tavrillon_RulerStrip>(self())));
  addSubview(scrollView);
  contentView = views::View::make();
  scrollView->addSubview(contentView);
  indicatorView = views::View::make();
  indicatorView->setBackgroundColor(look_.indicatorColor);
  addSubview(indicatorView);
  applyConfiguration();
}

Tavrillon_RulerScale Tavrillon_RulerStrip::scale() const {
  return Tavrillon_RulerScale::make(look_.minimum, look_.maximum, look_.step);
}

std::int64_t Tavrillon_RulerStrip::valueAtOffset(double offsetX) const {
  return scale().valueAtOffset(offsetX, bounds().width(), look_.tickSpacing, totalSteps);
}

double Tavrillon_RulerStrip::offsetForValue(std::int64_t value) const {
  const double contentWidth = scrollView ? scrollView->contentSize().width : 0;
  return scale().offsetForValue(value, look_.tickSpacing, contentWidth, bounds().width());
}

void Tavrillon_RulerStrip::setPickedValue(std::int64_t value) {
  if (value == value_) return;
  value_ = value;
  // A copy, so that a closure that replaces itself finishes running intact.
  if (auto callback = onValueChanged) callback(value);
  pickedValueDidChange(value);
}

void Tavrillon_RulerStrip::applyLook(const Tavrillon_RulerLook& look) {
  look_ = look;
  applyConfiguration();
}

void Tavrillon_RulerStrip::applyConfiguration() {
  setPickedValue(scale().snappedValue(value_));
  if (indicatorView) indicatorView->setBackgroundColor(look_.indicatorColor);
  removeValueLabels();
  setNeedsLayout();
  // A write made while a layout pass runs (an owner's closure answering a settle, say) would
  // start the pass again from inside itself, and again for every value it reports; the marked
  // layout is left to the next pass instead.
  if (inLayoutPass_) return;
  layoutIfNeeded();
}

void Tavrillon_RulerStrip::layoutSubviews() {
  views::View::layoutSubviews();
  if (!scrollView) return;
  PassFlag pass(inLayoutPass_);
  const double w = bounds().width();
  const double h = bounds().height();
  scrollView->setFrame(bounds());
  indicatorView->setFrame({(w - look_.indicatorWidth) / 2, 0, look_.indicatorWidth,
                           std::min(h, look_.indicatorHeight)});
  if (w > 0) layoutTicks();
  settleOnNearestTick(false);
}

void Tavrillon_RulerStrip::layoutTicks() {
  const double w = bounds().width();
  const double h = bounds().height();
  totalSteps = scale().totalSteps();
  const double contentWidth = Tavrillon_RulerScale::contentWidth(totalSteps, w, look_.tickSpacing);
  contentView->setFrame({0, 0, contentWidth, h});
  scrollView->setContentSize({contentWidth, h});
  scrollView->setContentInset({});
  drawTicksAndLabels();
}

void Tavrillon_RulerStrip::drawTicksAndLabels() {
  const double w = bounds().width();
  const double h = bounds().height();
  const double baseline =
      std::min(h, std::max(look_.minorTickSize.height, look_.majorTickSize.height));
  const auto range = scale();

  // One path per pair of colour and width, in the order the kinds first occur.
  struct Stroke {
    gfx::Color color;
    double width;
    gfx::Path path;
  };
  std::vector<Stroke> strokes;
  std::vector<std::int64_t> majorTicks;
  for (std::int64_t i = 0; i <= totalSteps; ++i) {
    const std::int64_t v = range.valueOfTick(i);
    const bool major = Tavrillon_RulerScale::isMajor(v, look_.majorMultiple);
    if (major) majorTicks.push_back(i);
    const gfx::Size& size = major ? look_.majorTickSize : look_.minorTickSize;
    const gfx::Color& color = major ? look_.majorTickColor : look_.minorTickColor;
    auto stroke = std::find_if(strokes.begin(), strokes.end(), [&](const Stroke& s) {
      return s.color == color && s.width == size.width;
    });
    if (stroke == strokes.end()) {
      strokes.push_back({color, size.width, gfx::Path()});
      stroke = std::prev(strokes.end());
    }
    const double x = Tavrillon_RulerScale::tickX(i, w, look_.tickSpacing);
    stroke->path.moveTo({x, baseline - std::min(h, size.height)});
    stroke->path.lineTo({x, baseline});
  }

  const std::vector<std::shared_ptr<views::Layer>> standing = contentView->layer().sublayers();
  for (const auto& layer : standing)
    if (std::dynamic_pointer_cast<views::ShapeLayer>(layer)) layer->removeFromSuperlayer();
  for (auto& stroke : strokes) {
    auto layer = views::ShapeLayer::make();
    layer->setFillColor(gfx::Color::clear());
    layer->setStrokeColor(stroke.color);
    layer->setLineWidth(stroke.width);
    layer->setLineCap(gfx::LineCap::square);
    layer->setFrame(contentView->bounds());
    layer->setPath(std::move(stroke.path));
    contentView->layer().addSublayer(layer);
  }

  removeValueLabels();
  if (!look_.showValueLabels) return;
  const double lineHeight = look_.valueFont.lineHeight();
  std::vector<std::shared_ptr<views::Label>> spares = std::move(spareLabels_);
  spareLabels_.clear();
  std::size_t nextSpare = 0;
  for (std::int64_t i : majorTicks) {
    auto label = nextSpare < spares.size() ? std::move(spares[nextSpare++]) : views::Label::make();
    const double x = Tavrillon_RulerScale::tickX(i, w, look_.tickSpacing);
    label->setFrame({x - 20, baseline + look_.valueLabelTopSpacing, 40, lineHeight});
    label->setTextAlignment(views::TextAlignment::center);
    label->setFont(look_.valueFont);
    label->setTextColor(look_.valueTextColor);
    label->setText(labelText(range.valueOfTick(i)));
    contentView->addSubview(label);
    valueLabels.push_back(label);
  }
  for (; nextSpare < spares.size(); ++nextSpare)
    spareLabels_.push_back(std::move(spares[nextSpare]));
}

void Tavrillon_RulerStrip::removeValueLabels() {
  for (auto& label : valueLabels) {
    label->removeFromSuperview();
    spareLabels_.push_back(std::move(label));
  }
  valueLabels.clear();
}

std::string Tavrillon_RulerStrip::labelText(std::int64_t value) const {
  return std::to_string(value);
}

void Tavrillon_RulerStrip::settleOnNearestTick(bool animated) {
  if (!(bounds().width() > 0) || !(look_.tickSpacing > 0)) return;
  const double current = scrollView->contentOffset().x;
  const std::int64_t v = valueAtOffset(current);
  const double target = offsetForValue(v);
  if (std::abs(current - target) >= 0.5) {
    scrollView->setContentOffset({target, 0}, animated);
    if (animated) return;
  }
  setPickedValue(v);
}

void Tavrillon_RulerStrip::moveToValue(std::int64_t value, bool animated) {
  scrollView->setContentOffset({offsetForValue(value), 0}, animated);
  if (animated) return;
  setPickedValue(valueAtOffset(scrollView->contentOffset().x));
}

void Tavrillon_RulerStrip::scrollViewDidScroll(views::ScrollView& view) {
  setPickedValue(valueAtOffset(view.contentOffset().x));
}

void Tavrillon_RulerStrip::scrollViewWillEndDragging(views::ScrollView&, gfx::Point,
                                                     gfx::Point& targetContentOffset) {
  if (!(bounds().width() > 0) || !(look_.tickSpacing > 0)) return;
  targetContentOffset.x = offsetForValue(valueAtOffset(targetContentOffset.x));
}

void Tavrillon_RulerStrip::scrollViewDidEndDragging(views::ScrollView&, bool willDecelerate) {
  if (!willDecelerate) settleOnNearestTick(true);
}

void Tavrillon_RulerStrip::scrollViewDidEndDecelerating(views::ScrollView&) {
  settleOnNearestTick(true);
}

void Tavrillon_RulerStrip::scrollViewDidEndScrollingAnimation(views::ScrollView& view) {
  setPickedValue(valueAtOffset(view.contentOffset().x));
}

// ---- whole-number ruler ----

Tavrillon_RulesDialstrip::Configuration::Configuration(
    std::int64_t minimumValue, std::int64_t maximumValue, std::int64_t step, double tickSpacing,
    gfx::Size minorTickSize, gfx::Size majorTickSize, gfx::Color minorTickColor,
    gfx::Color majorTickColor, std::int64_t majorMultiple, gfx::Font valueFont,
    gfx::Color valueTextColor, double valueLabelTopSpacing, bool showValueLabels,
    gfx::Color indicatorColor, double indicatorWidth, double indicatorHeight)
    : Tavrillon_RulerMarks{step,
                           tickSpacing,
                           minorTickSize,
                           majorTickSize,
                           minorTickColor,
                           majorTickColor,
                           std::max<std::int64_t>(1, majorMultiple),
                           std::move(valueFont),
                           valueTextColor,
                           valueLabelTopSpacing,
                           showValueLabels,
                           indicatorColor,
                           indicatorWidth,
                           indicatorHeight},
      minimumValue(minimumValue),
      maximumValue(maximumValue) {}

Tavrillon_RulerLook Tavrillon_RulesDialstrip::lookOf(const Configuration& c) {
  return {c, c.minimumValue, c.maximumValue};
}

Tavrillon_RulesDialstrip::Tavrillon_RulesDialstrip(PassKey, const gfx::Rect& frame,
                                                   const Configuration& configuration,
                                                   std::int64_t initialValue)
    : Tavrillon_RulerStrip(frame, lookOf(configuration), initialValue),
      configuration_(configuration) {}

std::shared_ptr<Tavrillon_RulesDialstrip> Tavrillon_RulesDialstrip::make(
    const Configuration& configuration) {
  auto picker = std::make_shared<Tavrillon_RulesDialstrip>(PassKey(), gfx::Rect{}, configuration,
                                                           configuration.minimumValue);
  picker->setupViews();
  return picker;
}

std::shared_ptr<Tavrillon_RulesDialstrip> Tavrillon_RulesDialstrip::make(const gfx::Rect& frame) {
  auto picker = std::make_shared<Tavrillon_RulesDialstrip>(PassKey(), frame, Configuration(), 0);
  picker->setupViews();
  return picker;
}

void Tavrillon_RulesDialstrip::setConfiguration(const Configuration& configuration) {
  configuration_ = configuration;
  configuration_.step = std::max<std::int64_t>(1, configuration_.step);
  applyLook(lookOf(configuration_));
}

void Tavrillon_RulesDialstrip::updateConfiguration(
    const std::function<void(Configuration&)>& change) {
  Configuration next = configuration_;
  change(next);
  setConfiguration(next);
}

void Tavrillon_RulesDialstrip::setValue(std::int64_t value, bool animated) {
  moveToValue(value, animated);
}

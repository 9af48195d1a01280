#include "tav_build_paths.h"
#include "platform/views/testing/sample_screen.h"

#include <numbers>

#include "platform/views/button.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/shape_layer.h"

namespace views::testing {
namespace {

constexpr double pi = std::numbers::pi;
const Color kInk = Color::rgb255(15, 15, 26);
const Color kGrey = Color::rgb255(148, 148, 148);

std::shared_ptr<Label> label(const std::string& text, double size, FontWeight weight,
                             Color color = kInk) {
  auto l = Label::make();
  l->setText(text);
  l->setFont(Font::system(size, weight));
  l->setTextColor(color);
  l->setTranslatesAutoresizingMaskIntoConstraints(false);
  return l;
}

std::shared_ptr<View> card() {
  auto c = View::make();
  c->setTranslatesAutoresizingMaskIntoConstraints(false);
  c->setBackgroundColor(Color::white());
  c->layer().setCornerRadius(20);
  c->layer().setShadowColor(Color::rgb255(30, 40, 80));
  c->layer().setShadowOpacity(0.12);
  c->layer().setShadowRadius(10);
  c->layer().setShadowOffset({0, 4});
  return c;
}

// A semicircular gauge: a grey track and a gradient stroke masked to the progress, round caps.
std::shared_ptr<View> gauge(double width, double lineWidth, double progress) {
  auto v = View::make({0, 0, width, width / 2 + lineWidth});
  v->setTranslatesAutoresizingMaskIntoConstraints(false);
  double r = width / 2 - lineWidth;
  Path arc = Path::arc({width / 2, width / 2}, r, pi, 2 * pi, true);
  Rect box{0, 0, width, width / 2 + lineWidth};
  auto track = ShapeLayer::make();
  track->setFrame(box);
  track->setPath(arc);
  track->setFillColor(std::nullopt);
  track->setStrokeColor(Color::rgb255(236, 238, 244));
  track->setLineWidth(lineWidth);
  track->setLineCap(gfx::LineCap::round);
  v->layer().addSublayer(track);
  auto stroke = ShapeLayer::make();
  stroke->setFrame(box);
  stroke->setPath(arc);
  stroke->setFillColor(std::nullopt);
  stroke->setStrokeColor(Color::black());
  stroke->setLineWidth(lineWidth);
  stroke->setLineCap(gfx::LineCap::round);
  stroke->setStrokeEnd(progress);
  auto gradient = GradientLayer::make();
  gradient->setFrame(box);
  gradient->setColors(
      {Color::rgb255(52, 199, 89), Color::rgb255(255, 204, 0), Color::rgb255(255, 59, 48)});
  gradient->setStartPoint({0, 0.5});
  gradient->setEndPoint({1, 0.5});
  gradient->setMask(stroke);
  v->layer().addSublayer(gradient);
  return v;
}

ImageRef heartIcon() {
  ImageRef img = Image::fromFile(std::string(TAV_SOURCE_ASSETS_DIR) + "/test-fixtures/heart.svg");
  return img ? img : Image::withColor(Color::systemRed(), {24, 24});
}

}  // namespace

SampleScreen buildSampleScreen(const std::shared_ptr<View>& root) {
  SampleScreen s;
  root->setBackgroundColor(Color::rgb255(243, 244, 248));
  root->setSafeAreaInsets({54, 0, 34, 0});
  auto safe = root->safeAreaLayoutGuide();

  auto title = label("Good morning", 28, FontWeight::bold);
  auto subtitle = label("Your heart this week", 15, FontWeight::regular, kGrey);
  root->addSubview(title);
  root->addSubview(subtitle);
  title->makeConstraints([&](ConstraintMaker& m) {
    m.top.equalTo(safe->topAnchor()).offset(8);
    m.left.equalToSuperview().offset(20);
  });
  subtitle->makeConstraints([&](ConstraintMaker& m) {
    m.top.equalTo(title->bottomAnchor()).offset(2);
    m.left.equalTo(title->leftAnchor());
  });
  s.header = title;

  // Heart rate card.
  auto heart = card();
  root->addSubview(heart);
  heart->makeConstraints([&](ConstraintMaker& m) {
    m.top.equalTo(subtitle->bottomAnchor()).offset(20);
    m.horizontalEdges.equalToSuperview().inset(16);
    m.height.equalTo(150);
  });
  auto icon = ImageView::make(heartIcon());
  icon->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto caption = label("Heart Rate", 17, FontWeight::semibold);
  auto value = label("72", 56, FontWeight::heavy);
  auto unit = label("BPM", 17, FontWeight::medium, kGrey);
  auto emoji = label("\xE2\x9D\xA4\xEF\xB8\x8F", 30, FontWeight::regular);
  auto note = label("Resting \xC2\xB7 measured 2 min ago", 13, FontWeight::regular, kGrey);
  for (auto v : std::vector<std::shared_ptr<View>>{icon, caption, value, unit, emoji, note})
    heart->addSubview(v);
  icon->makeConstraints([&](ConstraintMaker& m) {
    m.top.equalToSuperview().offset(18);
    m.left.equalToSuperview().offset(18);
    m.size.equalTo(Size{28, 28});
  });
  caption->makeConstraints([&](ConstraintMaker& m) {
    m.centerY.equalTo(icon);
    m.left.equalTo(icon->rightAnchor()).offset(10);
  });
  value->makeConstraints([&](ConstraintMaker& m) {
    m.left.equalTo(icon->leftAnchor());
    m.top.equalTo(icon->bottomAnchor()).offset(6);
  });
  unit->makeConstraints([&](ConstraintMaker& m) {
    m.left.equalTo(value->rightAnchor()).offset(6);
    m.lastBaseline.equalTo(value->lastBaselineAnchor());
  });
  emoji->makeConstraints([&](ConstraintMaker& m) {
    m.right.equalToSuperview().offset(-20);
    m.centerY.equalTo(value);
  });
  note->makeConstraints([&](ConstraintMaker& m) {
    m.left.equalTo(icon->leftAnchor());
    m.bottom.equalToSuperview().offset(-14);
  });
  s.heartCard = heart;

  // Gauge card.
  auto gaugeCard = card();
  root->addSubview(gaugeCard);
  gaugeCard->makeConstraints([&](ConstraintMaker& m) {
    m.top.equalTo(heart->bottomAnchor()).offset(16);
    m.horizontalEdges.equalToSuperview().inset(16);
    m.height.equalTo(230);
  });
  auto ring = gauge(220, 22, 0.68);
  auto stress = label("32", 44, FontWeight::black);
  auto stressCaption = label("Stress \xC2\xB7 Normal", 15, FontWeight::medium, kGrey);
  gaugeCard->addSubview(ring);
  gaugeCard->addSubview(stress);
  gaugeCard->addSubview(stressCaption);
  ring->makeConstraints([&](ConstraintMaker& m) {
    m.centerX.equalToSuperview();
    m.top.equalToSuperview().offset(28);
    m.size.equalTo(Size{220, 132});
  });
  stress->makeConstraints([&](ConstraintMaker& m) {
    m.centerX.equalToSuperview();
    m.bottom.equalTo(ring->bottomAnchor()).offset(-20);
  });
  stressCaption->makeConstraints([&](ConstraintMaker& m) {
    m.centerX.equalToSuperview();
    m.top.equalTo(ring->bottomAnchor()).offset(14);
  });
  s.gaugeCard = gaugeCard;
  s.ring = ring;

  // Three small cards in a row, one weight each.
  std::shared_ptr<View> previous;
  const char* names[] = {"HRV", "SDNN", "RMSSD"};
  const char* values[] = {"48", "52", "41"};
  const FontWeight weights[] = {FontWeight::regular, FontWeight::semibold, FontWeight::bold};
  for (int i = 0; i < 3; ++i) {
    auto small = card();
    root->addSubview(small);
    auto name = label(names[i], 13, FontWeight::medium, kGrey);
    auto number = label(values[i], 26, weights[i]);
    auto ms = label("ms", 13, FontWeight::regular, kGrey);
    small->addSubview(name);
    small->addSubview(number);
    small->addSubview(ms);
    small->makeConstraints([&](ConstraintMaker& m) {
      m.top.equalTo(gaugeCard->bottomAnchor()).offset(16);
      m.height.equalTo(96);
      if (previous) {
        m.left.equalTo(previous->rightAnchor()).offset(12);
        m.width.equalTo(previous);
      } else {
        m.left.equalToSuperview().offset(16);
      }
      if (i == 2) m.right.equalToSuperview().offset(-16);
    });
    name->makeConstraints([&](ConstraintMaker& m) {
      m.top.equalToSuperview().offset(14);
      m.left.equalToSuperview().offset(14);
    });
    number->makeConstraints([&](ConstraintMaker& m) {
      m.left.equalTo(name->leftAnchor());
      m.bottom.equalToSuperview().offset(-12);
    });
    ms->makeConstraints([&](ConstraintMaker& m) {
      m.left.equalTo(number->rightAnchor()).offset(4);
      m.lastBaseline.equalTo(number->lastBaselineAnchor());
    });
    previous = small;
  }

  // A call to action and a switch.
  auto button = Button::make();
  button->setTitle("Measure now");
  button->titleLabel()->setFont(Font::system(17, FontWeight::semibold));
  button->setTitleColor(Color::white());
  button->setBackgroundColor(Color::systemRed());
  button->layer().setCornerRadius(26);
  button->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(button);
  button->makeConstraints([&](ConstraintMaker& m) {
    m.horizontalEdges.equalToSuperview().inset(16);
    m.height.equalTo(52);
    m.bottom.equalTo(safe->bottomAnchor()).offset(-12);
  });
  auto reminder = label("Daily reminder", 17, FontWeight::regular);
  auto toggle = Switch::make();
  toggle->setOn(true);
  toggle->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(reminder);
  root->addSubview(toggle);
  reminder->makeConstraints([&](ConstraintMaker& m) {
    m.left.equalToSuperview().offset(20);
    m.centerY.equalTo(toggle);
  });
  toggle->makeConstraints([&](ConstraintMaker& m) {
    m.right.equalToSuperview().offset(-20);
    m.bottom.equalTo(button->topAnchor()).offset(-20);
  });
  s.button = button;
  return s;
}

}  // namespace views::testing

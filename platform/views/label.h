#pragma once

#include <optional>
#include <string>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/text_layout.h"
#include "platform/views/view.h"

namespace views {

using gfx::AttributedString;
using gfx::LineBreakMode;
using gfx::TextAlignment;

// Shows one text, plain or attributed, vertically centred in its bounds. Single line with tail
// truncation unless told otherwise; numberOfLines 0 means as many as needed. The text alignment
// places attributed text too, unless its paragraph style names an alignment of its own. With
// adjustsFontSizeToFitWidth the font shrinks, down to minimumScaleFactor, until the text fits.
// Labels ignore touches unless user interaction is switched on.
class Label : public View {
 public:
  static std::shared_ptr<Label> make(const Rect& frame = {}) {
    return std::make_shared<Label>(frame);
  }
  explicit Label(const Rect& frame = {});
  const char* className() const override { return "Label"; }
  std::string description() const override;
  std::optional<std::string> textContent() const override { return text_; }

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  const std::optional<AttributedString>& attributedText() const { return attributed_; }
  // Replaces the plain text; setText drops it again.
  void setAttributedText(std::optional<AttributedString> text);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return lineBreak_; }
  void setLineBreakMode(LineBreakMode mode);
  bool adjustsFontSizeToFitWidth() const { return adjusts_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts);
  double minimumScaleFactor() const { return minScale_; }
  void setMinimumScaleFactor(double factor);
  // The width multi-line text wraps at for its intrinsic size; 0 uses the current width.
  double preferredMaxLayoutWidth() const { return preferredMax_; }
  void setPreferredMaxLayoutWidth(double width);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);

  // What drawing shows at the current bounds: the font scale after shrinking, the lines, and the
  // rectangles of a byte range of the text (for tappable ranges), in the label's coordinates.
  double displayedFontScale();
  int displayedLineCount();
  std::vector<Rect> rectsForRange(std::size_t start, std::size_t length);
  // The byte index of the character under a point, if any.
  std::optional<std::size_t> characterIndexAt(Point p);

  Size intrinsicContentSize() const override;
  Size sizeThatFits(Size size) const override;
  void draw(gfx::GraphicsContext& ctx, const Rect& rect) override;
  std::optional<double> firstBaselineFromTop() const override;
  std::optional<double> lastBaselineFromBottom() const override;

 protected:
  void boundsSizeDidChange() override;

 private:
  void changed();
  void configure(gfx::TextLayout& layout, double width, int lines) const;
  // The drawing layout at the current bounds, and where its top sits.
  gfx::TextLayout& shown(double* top = nullptr);

  std::string text_;
  std::optional<AttributedString> attributed_;
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::natural;
  int lines_ = 1;
  LineBreakMode lineBreak_ = LineBreakMode::byTruncatingTail;
  bool adjusts_ = false;
  double minScale_ = 0;
  double preferredMax_ = 0;
  bool enabled_ = true;
  mutable gfx::TextLayout measure_;
  gfx::TextLayout draw_;
};

}  // namespace views

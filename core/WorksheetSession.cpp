// SPDX-License-Identifier: MIT
#include "WorksheetSession.h"

#include <algorithm>
#include <utility>

#include "InputReading.h"
#include "NumberText.h"
#include "WorksheetFigures.h"
#include "WorksheetFile.h"

namespace parvion {

namespace {

// Runs the worksheet: fills its boxes from the calculator's bond or the stored record, reads them
// all again after each change, prices the bond, and shows either new figures or what is wrong with
// which box. Open, TakeBond, BoxChanged and BasisChosen all end in Recalculate, which goes through
// ReadBoxes, PriceBond and FiguresOf. The typed texts live in the view, and Save reads them back
// from there. The session itself holds the basis, the faults last shown, whether any bond has
// priced, and quote_, the one quote box that is an input while the others show results.
constexpr std::size_t Index(WorksheetBox box) { return static_cast<std::size_t>(box); }

// Open casts a stored number straight to a WorksheetBox and Save writes one with Index, so a
// differing order would make a saved quote name another box.
static_assert(WorksheetTextCount == WorksheetBoxCount && FirstQuoteName == Index(WorksheetBox::Yield),
              "the worksheet's file names its boxes in the order of WorksheetBox");

bool IsQuote(WorksheetBox box) { return std::ranges::find(QuoteBoxes, box) != std::end(QuoteBoxes); }

// Every box but the two prices, the yield among them, counts as the market rate.
QuoteKind KindOf(WorksheetBox quote) {
  return quote == WorksheetBox::CleanPrice   ? QuoteKind::CleanPrice
         : quote == WorksheetBox::DirtyPrice ? QuoteKind::DirtyPrice
                                             : QuoteKind::MarketRate;
}

// Takes what a box reads as, or keeps its reason among the faults.
template <typename T, typename Into>
void Take(Result<T> read, WorksheetBox box, Into& into, std::array<std::string, WorksheetBoxCount>& faults) {
  // On a refusal the target keeps the value it had and reading goes on; the fault alone tells
  // ReadBoxes that the bond is incomplete.
  if (read.Value) {
    into = *read.Value;
  } else {
    faults[Index(box)] = std::move(read.Refused.Reason);
  }
}

}  // namespace

WorksheetSession::WorksheetSession(WorksheetView& view, SettingsLocation file, const Clock& clock)
    : view_(view), file_(std::move(file)), clock_(clock) {}

// The boxes not set here, such as the issue and coupon dates, stay empty, which ReadBoxes takes as
// not given.
WorksheetSession::BoxTexts WorksheetSession::CalculatorTexts(const SessionValues& calculator) const {
  BoxTexts texts{};
  texts[Index(WorksheetBox::Par)] = FormatDisplay(calculator.ParValue);
  texts[Index(WorksheetBox::Coupon)] = FormatDisplay(calculator.CouponRate);
  texts[Index(WorksheetBox::Frequency)] = FormatInteger(calculator.PaymentFrequency);
  texts[Index(WorksheetBox::Settlement)] = FormatFullDate(clock_.Today());
  texts[Index(WorksheetBox::Maturity)] = FormatFullDate(calculator.MaturityDate);
  texts[Index(WorksheetBox::Redemption)] = "100";
  texts[Index(WorksheetBox::Yield)] = FormatDisplay(calculator.MarketRate);
  return texts;
}

// Layers the stored worksheet over the calculator's bond: whatever the record lacks keeps the
// calculator's value.
void WorksheetSession::Open(const SessionValues& calculator) {
  BoxTexts texts = CalculatorTexts(calculator);
  basis_ = calculator.Pricing.Basis;
  quote_ = WorksheetBox::Yield;
  const WorksheetRead read = ReadWorksheet(file_);
  const WorksheetRecord& stored = read.Record;
  if (stored.Quote) {
    quote_ = static_cast<WorksheetBox>(*stored.Quote);
    // The calculator's rate must not pass for a stored quote: if the record names the yield but
    // holds no text for it, the box comes up empty.
    texts[Index(WorksheetBox::Yield)].clear();
  }
  for (std::size_t i = 0; i < WorksheetBoxCount; ++i) {
    // A text stored empty still replaces the calculator's; only an absent one leaves it in place.
    if (stored.Texts[i]) texts[i] = *stored.Texts[i];
  }
  // A settlement stored as today's stays today's.
  texts[Index(WorksheetBox::Settlement)] = Settled(texts[Index(WorksheetBox::Settlement)]);
  basis_ = stored.Basis.value_or(basis_);
  // A failed read is reported, and the worksheet still opens with what the record holds.
  if (read.Failure) view_.ShowError(*read.Failure, read.Detail);
  Show(texts);
}

// Replaces the whole bond, so optional dates typed earlier are emptied and the yield is the quote
// again.
void WorksheetSession::TakeBond(const SessionValues& calculator) {
  basis_ = calculator.Pricing.Basis;
  quote_ = WorksheetBox::Yield;
  Show(CalculatorTexts(calculator));
}

// Undoes what Save does to today's date, which it stores as an empty text.
std::string WorksheetSession::Settled(const std::string& text) const {
  return text.empty() ? FormatFullDate(clock_.Today()) : text;
}

// basis_ and quote_ must be set before this call: quote_ decides which quote's text is put in its
// box and which one Recalculate then reads.
void WorksheetSession::Show(const BoxTexts& texts) {
  for (std::size_t i = 0; i < WorksheetBoxCount; ++i) {
    const auto box = static_cast<WorksheetBox>(i);
    // The quotes not typed show what the one typed gives, once it is priced.
    if (!IsQuote(box) || box == quote_) view_.SetBoxText(box, texts[i]);
  }
  view_.ShowBasis(basis_);
  view_.ShowQuote(quote_);
  Recalculate();
}

// Typing in a quote box makes it the input. With the yield in force, a change to the clean price
// turns the yield into a result, found from that price.
void WorksheetSession::BoxChanged(WorksheetBox box) {
  if (IsQuote(box) && box != quote_) {
    quote_ = box;
    view_.ShowQuote(quote_);
  }
  Recalculate();
}

// The boxes stay as typed: the quote in force is held and the other two are worked out again on
// the new basis.
void WorksheetSession::BasisChosen(DayBasis basis) {
  basis_ = basis;
  view_.ShowBasis(basis_);
  Recalculate();
}

// Every box is read, so that each one that gives no bond is marked at once; a bond they all give
// may still be refused by the market's method, which names the input at fault.
std::optional<WorksheetSession::BondRead> WorksheetSession::ReadBoxes(BoxTexts& faults) const {
  const auto text = [this](WorksheetBox box) { return view_.BoxText(box); };
  // Read once, so that every date is read with the same year.
  const int year = clock_.CurrentYear();
  PricingRequest request{.Bond = {.ParValue = 100},
                         .Given = {.Kind = KindOf(quote_)},
                         .Choice = {.Method = PricingMethod::Market, .Basis = basis_},
                         .ValuationDate = 0,
                         .Wanted = {.Risk = true, .CashFlows = true, .CouponDates = true}};
  BondTerms& bond = request.Bond;
  long double par = 0;
  Take(ReadNonNegative(Input::Par, text(WorksheetBox::Par)), WorksheetBox::Par, par, faults);
  Take(ReadRealWithin(Input::Coupon, text(WorksheetBox::Coupon), 0, 100), WorksheetBox::Coupon,
       bond.CouponRate, faults);
  Take(ReadWholeWithin(Input::Frequency, text(WorksheetBox::Frequency), 0, 12), WorksheetBox::Frequency,
       bond.Frequency, faults);
  Take(ReadDateOf(Input::ValuationDate, text(WorksheetBox::Settlement), year), WorksheetBox::Settlement,
       request.ValuationDate, faults);
  Take(ReadDateOf(Input::Maturity, text(WorksheetBox::Maturity), year), WorksheetBox::Maturity,
       bond.MaturityDate, faults);
  // Left empty, an optional box gives what the bond has without it.
  if (const std::string redemption = text(WorksheetBox::Redemption); !redemption.empty())
    Take(ReadReal(Input::Redemption, redemption), WorksheetBox::Redemption, bond.Redemption, faults);
  // Pairs each optional box with the field it fills; RowOf gives the input that a refusal is to
  // name.
  for (const auto& [box, date] : {std::pair{WorksheetBox::Issue, &bond.IssueDate},
                                  std::pair{WorksheetBox::FirstCoupon, &bond.FirstCoupon},
                                  std::pair{WorksheetBox::LastCoupon, &bond.LastCoupon}}) {
    if (const std::string given = text(box); !given.empty())
      Take(ReadDateOf(RowOf(box).Reads, given, year), box, *date, faults);
  }
  // Only the quote in force is read. The other quote boxes hold results of the last pricing, and
  // reading them would feed old output back in.
  Take(ReadReal(Input::Quote, text(quote_)), quote_, request.Given.Value, faults);
  if (std::ranges::any_of(faults, [](const std::string& fault) { return !fault.empty(); }))
    return std::nullopt;
  // Priced per 100 of par, the figures that the worksheet shows per 100; in dollars for the par after.
  return BondRead{std::move(request), par};
}

void WorksheetSession::Recalculate() {
  BoxTexts faults{};
  const std::optional<BondRead> bond = ReadBoxes(faults);
  std::optional<Result<Pricing>> priced;
  if (bond) {
    priced = PriceBond(bond->Per100);
    if (!priced->Value) {
      // Finds the box that reads the refused input. Quote rows are passed over, so a refused
      // quote, such as a price no rate gives, is marked on the box in force; an input without a
      // row of its own is marked there too.
      const Input failed = priced->Refused.Failed;
      const auto named = std::ranges::find_if(WorksheetBoxes, [failed](const WorksheetBoxRow& row) {
        return row.Reads == failed && !IsQuote(row.Box);
      });
      faults[Index(named == std::end(WorksheetBoxes) ? quote_ : named->Box)] = priced->Refused.Reason;
    }
  }
  // Sends only what changed since the last pass, and that includes a fault now gone, whose empty
  // text clears the mark. faults_ must be replaced after this loop, not before.
  for (std::size_t i = 0; i < WorksheetBoxCount; ++i) {
    if (faults[i] != faults_[i]) view_.ShowFault(static_cast<WorksheetBox>(i), faults[i]);
  }
  faults_ = faults;

  if (priced && priced->Value) {
    const Pricing& pricing = *priced->Value;
    // The box in force is left out, so the user's own text is not rewritten while it is being
    // typed.
    for (const WorksheetBox quote : QuoteBoxes) {
      if (quote != quote_) view_.SetBoxText(quote, QuoteText(quote, pricing));
    }
    view_.ShowFigures(FiguresOf(bond->Per100, pricing, bond->Par));
    view_.ShowFiguresKept("");
    // Stays set through later faults, as the view then still holds this bond's figures.
    priced_ = true;
    return;
  }
  // Getting here means a fault was recorded, by ReadBoxes or from PriceBond's refusal, so there is
  // one to find as long as each refusal carries a reason. The first in box order is the one named.
  const auto first = std::ranges::find_if(faults_, [](const std::string& fault) { return !fault.empty(); });
  const auto box = static_cast<WorksheetBox>(first - faults_.begin());
  view_.ShowFiguresKept(
      std::string(priced_ ? "The figures are of the last bond that priced. " : "No bond has priced yet. ") +
      std::string(RowOf(box).Caption) + ": " + *first);
}

// Saves the boxes as typed, even those with faults. Quotes not in force are left out, since
// pricing works them out again.
void WorksheetSession::Save() {
  WorksheetRecord record;
  for (std::size_t i = 0; i < WorksheetBoxCount; ++i) {
    const auto box = static_cast<WorksheetBox>(i);
    if (!IsQuote(box) || box == quote_) record.Texts[i] = view_.BoxText(box);
  }
  // Today's date, as the worksheet fills it in, is kept as today: the next run settles on its own day.
  std::optional<std::string>& settlement = record.Texts[Index(WorksheetBox::Settlement)];
  // The comparison is by text, so today's date typed in the same form is also kept as today, while
  // any other date is stored as it stands.
  if (settlement == FormatFullDate(clock_.Today())) settlement = "";
  record.Basis = basis_;
  record.Quote = Index(quote_);
  const SettingsWrite written = WriteWorksheet(file_, record);
  if (written.Failure) view_.ShowError(*written.Failure, written.Detail);
}

}  // namespace parvion

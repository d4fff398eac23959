// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DayBasis.h"
#include "FuzzCheck.h"
#include "Pricing.h"

using namespace parvion;

namespace {

// The input read as the terms of a bond and what is asked of it; once it runs out, zeros.
class RequestSource {
 public:
  RequestSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int Days() { return static_cast<std::int16_t>(Byte() << 8 | Byte()); }
  // A number of the kind a user gives, or now and then any bit pattern at all.
  long double Number(long double usual) {
    const std::uint8_t kind = Byte();
    if (kind % 8 != 0) return usual * (kind % 8) + Byte() / 16.0L;
    double raw = 0;
    std::uint8_t bytes[sizeof raw];
    for (std::uint8_t& byte : bytes) byte = Byte();
    std::memcpy(&raw, bytes, sizeof raw);
    return raw;
  }

  PricingRequest Request() {
    PricingRequest request;
    request.ValuationDate = 45658 + Days();
    BondTerms& bond = request.Bond;
    bond.ParValue = Number(1000);
    bond.CouponRate = Number(2);
    bond.Frequency = Byte() % 14 - 1;
    bond.MaturityDate = request.ValuationDate + Days();
    const std::uint8_t shape = Byte();
    if ((shape & 1) != 0) bond.IssueDate = request.ValuationDate + Days();
    if ((shape & 2) != 0) bond.FirstCoupon = request.ValuationDate + Days();
    if ((shape & 4) != 0) bond.LastCoupon = bond.MaturityDate - (Byte() % 200);
    if ((shape & 8) != 0) bond.Redemption = Number(50);
    request.Given = {static_cast<QuoteKind>(Byte() % 3), Number(2)};
    if (request.Given.Kind != QuoteKind::MarketRate) request.Given.Value *= bond.ParValue / 10;
    request.Choice = {Byte() % 2 == 0 ? PricingMethod::Estimate : PricingMethod::Market,
                      DayBases[Byte() % DayBasisCount].Basis};
    const std::uint8_t wanted = Byte();
    request.Wanted = {.Risk = (wanted & 1) != 0,
                      .CashFlows = (wanted & 2) != 0,
                      .CouponDates = (wanted & 4) != 0,
                      .ToWorst = (wanted & 8) != 0};
    // The kind of security, a discount rate for a market rate, and calls.
    const std::uint8_t kind = Byte();
    bond.Kind = Securities[kind % std::size(Securities)].Kind;
    if ((kind & 4) != 0 && request.Given.Kind == QuoteKind::MarketRate)
      request.Given.Kind = QuoteKind::DiscountRate;
    for (int calls = Byte() % 4; calls > 0; --calls)
      bond.Calls.push_back(Call{request.ValuationDate + Days(), Number(100)});
    return request;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

// Any terms, quote, kind of security, calls and method: a result or a refusal that says why; the
// coupon period around the valuation date, each call in date order and none below the worst; and
// the cash flows of a result in date order after the valuation date, the last at maturity, their
// present values adding up to the dirty price.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RequestSource source(data, size);
  const PricingRequest request = source.Request();
  const Result<Pricing> priced = PriceBond(request);
  if (!priced.Value) {
    FUZZ_CHECK(!priced.Refused.Reason.empty());
    return 0;
  }
  const Pricing& pricing = *priced.Value;
  FUZZ_CHECK(pricing.Risk.has_value() == request.Wanted.Risk);
  FUZZ_CHECK(pricing.Discount.has_value() == (request.Bond.Kind == Security::Discount));
  if (request.Wanted.CouponDates) {
    FUZZ_CHECK(pricing.Coupons && pricing.Coupons->PreviousCoupon <= request.ValuationDate &&
               pricing.Coupons->NextCoupon > request.ValuationDate);
  }
  // Each call priced in date order, none below the worst.
  FUZZ_CHECK(pricing.Calls.size() == request.Bond.Calls.size());
  FUZZ_CHECK(pricing.Worst.has_value() == (request.Wanted.ToWorst || !request.Bond.Calls.empty()));
  for (std::size_t i = 0; i < pricing.Calls.size(); ++i) {
    FUZZ_CHECK(i == 0 || pricing.Calls[i - 1].Redeemed.Date <= pricing.Calls[i].Redeemed.Date);
    FUZZ_CHECK(!(pricing.Calls[i].Figure < pricing.Worst->Figure));
  }
  if (!request.Wanted.CashFlows) return 0;
  double after = request.ValuationDate;
  long double sum = 0;
  for (const CashFlow& flow : pricing.CashFlows) {
    FUZZ_CHECK(flow.Date > after);
    after = flow.Date;
    sum += flow.PresentValue;
  }
  FUZZ_CHECK(!pricing.CashFlows.empty() && after == request.Bond.MaturityDate);
  const long double dirty = pricing.Prices.DirtyPrice;
  // For a price given they add up to the price at the rate found, within the solver's tolerance
  // of the price given, which near a rate that discounts infinitely may be far.
  const bool atTheRateGiven = request.Given.Kind == QuoteKind::MarketRate;
  if (atTheRateGiven && std::isfinite(sum) && std::isfinite(dirty) && dirty != 0) {
    FUZZ_CHECK(std::fabs(sum / dirty - 1) < 1e-9L);
  }
  return 0;
}

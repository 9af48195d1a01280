#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/vendors/attribution.h"

// The attribution account's tokens are settings (settings.json), never compiled in and never
// logged: the app token has 12 characters, the event token of the experiment report 6.
inline constexpr const char* kAttributionAppTokenSetting = "attributionAppToken";
inline constexpr const char* kAttributionEventTokenSetting = "attributionEventToken";

// Attribution: starts the attribution client at launch, keeps the attribution device identifier
// (cached under "Tavrillon_MyAdjustID_Single") and the install attribution's campaign, tracker,
// network and creative, and reports the attribution as two set-once user properties.
//
// The client answers on its own queue; every answer hops to the main queue before it touches
// the fields, so the fields are read and written on the main thread only.
class Tavrillon_Adjust_QX : public vendors::AttributionDelegate,
                            public std::enable_shared_from_this<Tavrillon_Adjust_QX> {
 public:
  static std::shared_ptr<Tavrillon_Adjust_QX> shared();
  static void resetSharedForTesting();

  Tavrillon_Adjust_QX();

  // The identifier, or "" until it has arrived (each read then asks the client again).
  virtual std::string adid();
  // Configures and starts the client; once, at launch.
  virtual void start();
  void saveAdid(const std::optional<std::string>& identifier);
  void attributionDidLoad(const std::optional<vendors::AttributionData>& attribution);

  // "organic" for an empty network or "organic" in any letter case, else "non-organic".
  static std::string channelType(const std::string& network);

  void adjustSessionTrackingSucceeded(const vendors::AttributionSessionSuccess&) override;
  void adjustSessionTrackingFailed(const vendors::AttributionSessionFailure&) override;
  void adjustEventTrackingSucceeded(const vendors::AttributionEventSuccess&) override;
  void adjustEventTrackingFailed(const vendors::AttributionEventFailure& failure) override;
  void adjustAttributionChanged(const vendors::AttributionData& attribution) override;

  std::string qxs_appToken;
  std::string qxs_myAdjust_id;
  std::string qxs_adjust_campaign_id;
  std::string qxs_adjust_tracker_name;
  std::string qxs_adjust_network;
  std::string qxs_adjust_creative;
};

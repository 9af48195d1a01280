#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/value.h"

// Every event point of the application: its fixed number and its event name, which is the only
// part that leaves the application. Numbers without a member (13 to 17, 37, 106 to 108) are
// gaps, not events.
#define TAVRILLON_UPLOAD_POINTS(X)                         \
  /* start-up and launch */                                \
  X(ta_app_install, 5)                                     \
  X(ta_app_start, 6)                                       \
  X(ta_app_end, 7)                                         \
  X(first_open, 8)                                         \
  X(open_mov, 9)                                           \
  X(start_page_show, 10)                                   \
  X(start_privacy_show, 11)                                \
  X(first_page_show, 12)                                   \
  /* measuring, entries, results, content */               \
  X(heart_add_click, 18)                                   \
  X(heart_measure_show, 19)                                \
  X(heart_result_show, 20)                                 \
  X(historyShow, 21)                                       \
  X(add_pressure, 22)                                      \
  X(add_pressure_data, 23)                                 \
  X(pressure_result_show, 24)                              \
  X(add_sugar, 25)                                         \
  X(add_sugar_data, 26)                                    \
  X(sugar_result_show, 27)                                 \
  X(add_bmi, 28)                                           \
  X(add_bmi_data, 29)                                      \
  X(bmi_result_show, 30)                                   \
  X(click_cook, 31)                                        \
  X(click_heart_age, 32)                                   \
  X(click_heart_score, 33)                                 \
  X(click_test_start, 34)                                  \
  X(click_food_info, 35)                                   \
  X(click_news, 36)                                        \
  /* experiment assignments */                             \
  X(qxs_firebase_data, 38)                                 \
  /* first guide, variant A */                             \
  X(A_guide_skip_click, 39)                                \
  X(A_guide_2_show, 40)                                    \
  X(A_guide_2_continue_click, 41)                          \
  X(A_guide_3_show, 42)                                    \
  X(A_guide_3_continue_click, 43)                          \
  X(A_guide_4_show, 44)                                    \
  X(A_guide_4_option_click, 45)                            \
  X(A_guide_5_show, 46)                                    \
  X(A_guide_5_continue_click, 47)                          \
  X(A_guide_6_show, 48)                                    \
  X(A_guide_6_option_click, 49)                            \
  X(A_guide_7_show, 50)                                    \
  X(A_guide_7_option_click, 51)                            \
  X(A_guide_8_show, 52)                                    \
  X(A_guide_8_option_click, 53)                            \
  X(A_guide_9_show, 54)                                    \
  X(A_guide_9_continue_click, 55)                          \
  X(A_guide_10_show, 56)                                   \
  X(A_guide_10_continue_click, 57)                         \
  X(A_guide_11_show, 58)                                   \
  X(A_guide_11_getplan_click, 59)                          \
  X(A_guide_12_show, 60)                                   \
  /* guide variant B */                                    \
  X(B_guide_skip_click, 61)                                \
  X(B_guide_2_show, 62)                                    \
  X(B_guide_2_continue_click, 63)                          \
  X(B_guide_1_show, 64)                                    \
  X(B_guide_1_continue_click, 65)                          \
  X(B_guide_3_show, 66)                                    \
  X(B_guide_3_option_click, 67)                            \
  X(B_guide_4_show, 68)                                    \
  X(B_guide_4_option_click, 69)                            \
  X(B_guide_5_show, 70)                                    \
  X(B_guide_5_option_click, 71)                            \
  X(B_guide_6_show, 72)                                    \
  X(B_guide_6_continue_click, 73)                          \
  X(B_guide_601_show, 74)                                  \
  X(B_guide_601_continue_click, 75)                        \
  X(B_guide_7_show, 76)                                    \
  X(B_guide_7_option_click, 77)                            \
  X(B_guide_8_show, 78)                                    \
  X(B_guide_8_continue_click, 79)                          \
  X(B_guide_8_bmi, 80)                                     \
  X(B_guide_9_show, 81)                                    \
  X(B_guide_9_continue_click, 82)                          \
  X(B_guide_10_show, 83)                                   \
  X(B_guide_10_getplan_click, 84)                          \
  X(B_guide_11_show, 85)                                   \
  X(B_guide_11_continue_click, 86)                         \
  /* guide variant C */                                    \
  X(C_guide_skip_click, 87)                                \
  X(C_guide_1_show, 88)                                    \
  X(C_guide_1_continue_click, 89)                          \
  X(C_guide_2_show, 90)                                    \
  X(C_guide_2_continue_click, 91)                          \
  X(C_guide_3_show, 92)                                    \
  X(C_guide_3_continue_click, 93)                          \
  X(C_guide_4_show, 94)                                    \
  X(C_guide_4_continue_click, 95)                          \
  X(C_guide5_show, 96)                                     \
  X(C_guide_5_continue_click, 97)                          \
  X(C_guide_6_show, 98)                                    \
  X(C_guide_6_save_click, 99)                              \
  X(C_guide_7_program, 100)                                \
  X(C_guide_7_program_click, 101)                          \
  /* experiments and tab pages */                          \
  X(firebase_ab_fetch, 102)                                \
  X(firebase_ab_fetch_fail, 103)                           \
  X(test_page_show, 104)                                   \
  X(info_page_show, 105)                                   \
  /* measuring and test completions, first-guide starts */ \
  X(heart_data_save, 109)                                  \
  X(complete_heart_age, 110)                               \
  X(heart_age_result_show, 111)                            \
  X(complete_heart_score, 112)                             \
  X(complete_test, 113)                                    \
  X(heart_measuring, 114)                                  \
  X(age_sex_select, 115)                                   \
  X(heart_result_load, 116)                                \
  X(start_privacy_click, 117)                              \
  X(A_guide_1_start_click, 118)                            \
  X(A_guide_4_start_click, 119)                            \
  /* health-store connection, steps and sleep */           \
  X(connect_apple_show, 120)                               \
  X(click_connect_apple, 121)                              \
  X(step_show, 122)                                        \
  X(click_step, 123)                                       \
  X(sleep_show, 124)                                       \
  X(click_sleep, 125)                                      \
  X(apple_health_guide_show, 126)                          \
  X(click_continue, 127)                                   \
  X(apple_health_access_success, 128)                      \
  X(step_detail_show, 129)                                 \
  X(sleep_detail_show, 130)                                \
  X(click_go_to_setting, 131)

enum class Tavrillon_UploadPointType_QX : std::uint8_t {
#define TAVRILLON_UPLOAD_POINT_MEMBER(name, number) name = number,
  TAVRILLON_UPLOAD_POINTS(TAVRILLON_UPLOAD_POINT_MEMBER)
#undef TAVRILLON_UPLOAD_POINT_MEMBER
};

// The event name, byte for byte as the analytics service, the relay and the upload endpoint get it.
std::string_view eventName(Tavrillon_UploadPointType_QX point);

// The member with this number; nullopt for a gap.
std::optional<Tavrillon_UploadPointType_QX> uploadPointTypeFromNumber(std::uint8_t number);

// Every member, in number order.
const std::array<Tavrillon_UploadPointType_QX, 118>& allUploadPointTypes();

// The one event tracker.
class Tavrillon_UploadPoint_QX {
 public:
  // Synchronously on the caller's thread, in this order: one log line (the event name and the
  // parameter keys, never their values), the analytics service, one analytics record for the
  // relay, one record queued for the upload endpoint. Absent parameters reach the analytics
  // service as none and the two records as an empty dictionary.
  static void track(Tavrillon_UploadPointType_QX point,
                    const std::optional<core::Value>& params = std::nullopt);
  // For callers that hold the number; a number without a member is logged and dropped.
  static void track(std::uint8_t number, const std::optional<core::Value>& params = std::nullopt);

  // The experiment report (the three stored assignments, as the remote configuration gives
  // them) to attribution (one event with the account's event token) and as event point
  // "qxs_firebase_data".
  static void reportABAssignments(const core::Value& report);
};

#pragma once
// The compiled configuration of the app: identity, main window and the origins the page is
// served under. The one place that spells the application's id, name and version.
namespace corvane {

inline constexpr const char* kProductName = "Corvane";
inline constexpr const char* kVersion = "0.1.0";
/// Also names the per-user data folder and the credential store's items.
inline constexpr const char* kIdentifier = "com.vantorix.corvane";
inline constexpr const char* kPublisher = "Vantorix";
inline constexpr const char* kDescription = "Corvane desktop agent";

inline constexpr const char* kWindowLabel = "main";
inline constexpr const char* kWindowTitle = kProductName;
inline constexpr int kWindowWidth = 1180;
inline constexpr int kWindowHeight = 800;
inline constexpr int kWindowMinWidth = 900;
inline constexpr int kWindowMinHeight = 620;

/// The custom scheme that serves the embedded front end, and its origin.
inline constexpr const char* kAppScheme = "corvane";
inline constexpr const char* kAppOrigin = "corvane://localhost";
/// The same content as a web view that only serves http would name it (the Windows shell).
inline constexpr const char* kAppOriginHttpForm = "http://corvane.localhost";
/// The front-end development server a development build loads instead.
inline constexpr const char* kDevServerOrigin = "http://localhost:5173";

}  // namespace corvane

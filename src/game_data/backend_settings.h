#pragma once
// Settings of the game backend and the realtime service, from BackendSettings.json. Looked up
// anew at each use, so an edited file takes effect without a restart.
#include <string>

namespace Content {

struct BackendSettings {
    static constexpr const char* DEFAULT_FILE_NAME = "BackendSettings";

    std::string TitleId;         // sent with the device login
    std::string BackendAddress;  // "host:port" of our server (backend API and realtime)
    std::string RealtimeAppId;   // the realtime application id, asked for in the token request
    // The social login provider's name ("Facebook"); empty (or absent): none is configured
    // and the login screen offers no social button.
    std::string SocialLoginProvider;

    static BackendSettings Load(const std::string& assetName = DEFAULT_FILE_NAME);
};

}  // namespace Content

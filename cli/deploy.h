#pragma once
// `deploy`: uploads the platform's installer with scp to the host and folder named by the
// settings deploy_host and deploy_dir of the tool's settings file.

#include "qel/shell/platform.h"

namespace cli {

int _deploy(qel::Platform platform);

}  // namespace cli

// The draughts program: see DraughtsApp for what it opens, app_options.h for its options.
#include "app/draughts_app.h"

int main(int argc, char** argv) {
    return Program::DraughtsApp().Run(argc, argv);
}

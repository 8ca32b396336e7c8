// What the build tells the plug-in tests of the plug-ins' places (tests/plugins/CMakeLists.txt
// defines them for each plug-in that is built); empty for a plug-in that is not.
#pragma once

#ifndef VANTO_GDK_PIXBUF_MODULEDIR_RELATIVE
#define VANTO_GDK_PIXBUF_MODULEDIR_RELATIVE ""
#define VANTO_GDK_PIXBUF_QUERY_LOADERS ""
#endif
#ifndef VANTO_QT6_PLUGINS
#define VANTO_QT6_PLUGINS ""
#endif
#ifndef VANTO_QT5_PLUGINS
#define VANTO_QT5_PLUGINS ""
#endif

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AddonLauncher</name>
    <message>
        <source>Not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please install Sandrivel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please start server</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GlobalSettings</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Listen Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network Interface</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Listen on run</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder for records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(need restart)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colorbar text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InstanceCounter</name>
    <message>
        <source>Instance %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InterfaceChoice</name>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t use selected network interface %1. Will use default.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LineStatus</name>
    <message>
        <source>&lt;b&gt;&lt;center&gt;Processing info&lt;/center&gt;&lt;/b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>decoded fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a/v buffers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bitrate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>drops</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>input fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>decoder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>delay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ignore audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rec:on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no sound: unsupported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no sound: decoder failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no sound: cannot convert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no sound: none decodable</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>LOCALNET</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>use this to connect inside the local network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>INTERNET</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>requires *NETWORK SETUP*</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>read dynamic dns ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>alternative way:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PONTARAY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decoder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>and max.threads: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Force BirdDog Compatible</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Software decoder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vantorel for NewTek NDI®  (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Config</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save config</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load config</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tools</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test NDI Generator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crash reports</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remote Control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sandrivel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pontaray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vantorel:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not detected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy Server:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Public Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>press Connect for get public address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vantorel not detected: start Pontaray with Vantorel&apos;s Proxy button</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MakerLinks</name>
    <message>
        <source>requires</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NETWORK SETUP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NameRegistration</name>
    <message>
        <source>failed read DynDNS</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NdiTallyView</name>
    <message>
        <source>NDI: 1 receiver</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NDI: %1 receivers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, on program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, on preview</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NetworkAddresses</name>
    <message>
        <source>this name linked to</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PreviewLine</name>
    <message>
        <source>NO SIGNAL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> # %1 </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PreviewWnd</name>
    <message>
        <source>Draft Preview (no audio)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 fps</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RemoteCtrlDlg</name>
    <message>
        <source>Remote Control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Listen IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Secret Key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>START</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please wait few seconds before start again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STOP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start on run</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anyone on the network can control the lines: choose a secret key of your own.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Server</name>
    <message>
        <source>Line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port %1 not available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter other port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> ( Settings )</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Setup error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter one stream key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning #103</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No free worker.The app allocates additional workers.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Pontaray Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom Server 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom Server 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom Server 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://help.pontaray.invalid/custom-proxy&quot; style=&quot;color:white;&quot;&gt;About Custom Proxy&lt;/a&gt; &amp;raquo;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StatusBarWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vantorel looks for libndi.so.6 or libndi.so.5 in $NDI_RUNTIME_DIR_V6, $NDI_RUNTIME_DIR_V5, the library path, /usr/local/lib, /usr/lib/x86_64-linux-gnu, /usr/lib64 and /usr/lib.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NDI runtime %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No NDI runtime found: nothing is on the network. Install the NDI runtime for Linux.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The NDI runtime does not support this processor: nothing is on the network.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NDI stand-in (VANTOREL_NDI=standin): nothing is on the network.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StreamCtrl</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stream key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>decoded: 25 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset buffer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NDI OFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Delay(ms)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max Delay(ms)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>waiting connection from source...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>connected. analyzing data...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TestNDI</name>
    <message>
        <source>Test NDI Generator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NDI OFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;a style=&quot;color:white;&quot; href=&quot;http://www.vantorel.invalid/vantorel/help/testndi&quot;&gt;help &amp;raquo;&lt;/a&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HD (1280x720)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FullHD (1920x1080)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4K (3840x2160)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>25 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>real fps: wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STOP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>frames: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>real fps: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>Update Info</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WDGDelay</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Delay(ms):</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WDGIgnoreAudio</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignore Audio</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WDGInputFPS</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input FPS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>25 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60 fps</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WDGRecord</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AddonLauncher</name>
    <message>
        <source>Not found</source>
        <translation>Nicht gefunden</translation>
    </message>
    <message>
        <source>Please install Sandrivel</source>
        <translation>Bitte installieren Sie Sandrivel</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Please start server</source>
        <translation>Bitte starten Sie den Server</translation>
    </message>
</context>
<context>
    <name>GlobalSettings</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Listen Port</source>
        <translation>Empfangsport</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Network Interface</source>
        <translation>Netzwerkschnittstelle</translation>
    </message>
    <message>
        <source>Start Listen on run</source>
        <translation>Empfang beim Programmstart starten</translation>
    </message>
    <message>
        <source>Folder for records</source>
        <translation>Ordner für Aufnahmen</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Lines</source>
        <translation>Leitungen</translation>
    </message>
    <message>
        <source>(need restart)</source>
        <translation>(Neustart nötig)</translation>
    </message>
    <message>
        <source>Colorbar text</source>
        <translation>Farbbalkentext</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Ordner auswählen</translation>
    </message>
</context>
<context>
    <name>InstanceCounter</name>
    <message>
        <source>Instance %1</source>
        <translation>Instanz %1</translation>
    </message>
</context>
<context>
    <name>InterfaceChoice</name>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Can&apos;t use selected network interface %1. Will use default.</source>
        <translation>Die gewählte Netzwerkschnittstelle %1 kann nicht verwendet werden. Es wird die Standardeinstellung verwendet.</translation>
    </message>
</context>
<context>
    <name>LineStatus</name>
    <message>
        <source>&lt;b&gt;&lt;center&gt;Processing info&lt;/center&gt;&lt;/b&gt;</source>
        <translation>&lt;b&gt;&lt;center&gt;Verarbeitungsinfo&lt;/center&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>decoded fps</source>
        <translation>dekodierte fps</translation>
    </message>
    <message>
        <source>a/v buffers</source>
        <translation>A/V-Puffer</translation>
    </message>
    <message>
        <source>bitrate</source>
        <translation>Bitrate</translation>
    </message>
    <message>
        <source>drops</source>
        <translation>Verluste</translation>
    </message>
    <message>
        <source>input fps</source>
        <translation>Eingangs-fps</translation>
    </message>
    <message>
        <source>decoder</source>
        <translation>Decoder</translation>
    </message>
    <message>
        <source>delay</source>
        <translation>Verzögerung</translation>
    </message>
    <message>
        <source>ignore audio</source>
        <translation>ohne Audio</translation>
    </message>
    <message>
        <source>rec:on</source>
        <translation>Aufnahme:an</translation>
    </message>
    <message>
        <source>no sound: unsupported</source>
        <translation>kein Ton: fremdes Format</translation>
    </message>
    <message>
        <source>no sound: decoder failed</source>
        <translation>kein Ton: Decoderfehler</translation>
    </message>
    <message>
        <source>no sound: cannot convert</source>
        <translation>kein Ton: nicht wandelbar</translation>
    </message>
    <message>
        <source>no sound: none decodable</source>
        <translation>kein Ton: nichts dekodiert</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>LOCALNET</source>
        <translation>LOKALES NETZ</translation>
    </message>
    <message>
        <source>use this to connect inside the local network</source>
        <translation>für Verbindungen innerhalb des lokalen Netzes</translation>
    </message>
    <message>
        <source>INTERNET</source>
        <translation>INTERNET</translation>
    </message>
    <message>
        <source>requires *NETWORK SETUP*</source>
        <translation>erfordert *NETZWERK-EINRICHTUNG*</translation>
    </message>
    <message>
        <source>read dynamic dns ...</source>
        <translation>dynamisches DNS wird gelesen ...</translation>
    </message>
    <message>
        <source>alternative way:</source>
        <translation>alternativ:</translation>
    </message>
    <message>
        <source>PONTARAY</source>
        <translation>PONTARAY</translation>
    </message>
    <message>
        <source>Decoder:</source>
        <translation>Decoder:</translation>
    </message>
    <message>
        <source>and max.threads: </source>
        <translation>und max. Threads: </translation>
    </message>
    <message>
        <source>Force BirdDog Compatible</source>
        <translation>BirdDog-kompatibel erzwingen</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Software decoder</source>
        <translation>Software-Decoder</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Leitung</translation>
    </message>
    <message>
        <source>Vantorel for NewTek NDI®  (%1)</source>
        <translation>Vantorel für NewTek NDI®  (%1)</translation>
    </message>
    <message>
        <source>Config</source>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <source>Save config</source>
        <translation>Konfiguration speichern</translation>
    </message>
    <message>
        <source>Load config</source>
        <translation>Konfiguration laden</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Extras</translation>
    </message>
    <message>
        <source>Test NDI Generator</source>
        <translation>NDI-Testgenerator</translation>
    </message>
    <message>
        <source>Crash reports</source>
        <translation>Absturzberichte</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Proxy</source>
        <translation>Proxy</translation>
    </message>
    <message>
        <source>Remote Control</source>
        <translation>Fernsteuerung</translation>
    </message>
    <message>
        <source>Sandrivel</source>
        <translation>Sandrivel</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Datei speichern</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Ordner auswählen</translation>
    </message>
    <message>
        <source>Pontaray</source>
        <translation>Pontaray</translation>
    </message>
    <message>
        <source>Vantorel:</source>
        <translation>Vantorel:</translation>
    </message>
    <message>
        <source>not detected</source>
        <translation>nicht erkannt</translation>
    </message>
    <message>
        <source>Proxy Server:</source>
        <translation>Proxy-Server:</translation>
    </message>
    <message>
        <source>Public Address:</source>
        <translation>Öffentliche Adresse:</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>press Connect for get public address</source>
        <translation>Verbinden drücken, um die öffentliche Adresse zu erhalten</translation>
    </message>
    <message>
        <source>Vantorel not detected: start Pontaray with Vantorel&apos;s Proxy button</source>
        <translation>Vantorel nicht erkannt: Pontaray über die Proxy-Schaltfläche von Vantorel starten</translation>
    </message>
</context>
<context>
    <name>MakerLinks</name>
    <message>
        <source>requires</source>
        <translation>erfordert</translation>
    </message>
    <message>
        <source>NETWORK SETUP</source>
        <translation>NETZWERK-EINRICHTUNG</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
</context>
<context>
    <name>NameRegistration</name>
    <message>
        <source>failed read DynDNS</source>
        <translation>DynDNS konnte nicht gelesen werden</translation>
    </message>
</context>
<context>
    <name>NdiTallyView</name>
    <message>
        <source>NDI: 1 receiver</source>
        <translation>NDI: 1 Empfänger</translation>
    </message>
    <message>
        <source>NDI: %1 receivers</source>
        <translation>NDI: %1 Empfänger</translation>
    </message>
    <message>
        <source>%1, on program</source>
        <translation>%1, im Programm</translation>
    </message>
    <message>
        <source>%1, on preview</source>
        <translation>%1, in der Vorschau</translation>
    </message>
</context>
<context>
    <name>NetworkAddresses</name>
    <message>
        <source>this name linked to</source>
        <translation>dieser Name verweist auf</translation>
    </message>
</context>
<context>
    <name>PreviewLine</name>
    <message>
        <source>NO SIGNAL</source>
        <translation>KEIN SIGNAL</translation>
    </message>
    <message>
        <source> # %1 </source>
        <translation> # %1 </translation>
    </message>
</context>
<context>
    <name>PreviewWnd</name>
    <message>
        <source>Draft Preview (no audio)</source>
        <translation>Grobe Vorschau (ohne Ton)</translation>
    </message>
    <message>
        <source>%1 fps</source>
        <translation>%1 fps</translation>
    </message>
</context>
<context>
    <name>RemoteCtrlDlg</name>
    <message>
        <source>Remote Control</source>
        <translation>Fernsteuerung</translation>
    </message>
    <message>
        <source>Listen IP</source>
        <translation>Empfangs-IP</translation>
    </message>
    <message>
        <source>Web Port</source>
        <translation>Web-Port</translation>
    </message>
    <message>
        <source>Secret Key</source>
        <translation>Geheimer Schlüssel</translation>
    </message>
    <message>
        <source>START</source>
        <translation>START</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Please wait few seconds before start again</source>
        <translation>Bitte vor dem erneuten Start einige Sekunden warten</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>STOPP</translation>
    </message>
    <message>
        <source>Start on run</source>
        <translation>Beim Programmstart starten</translation>
    </message>
    <message>
        <source>Anyone on the network can control the lines: choose a secret key of your own.</source>
        <translation>Jeder im Netzwerk kann die Leitungen steuern: Wählen Sie einen eigenen geheimen Schlüssel.</translation>
    </message>
</context>
<context>
    <name>Server</name>
    <message>
        <source>Line</source>
        <translation>Leitung</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Port %1 not available</source>
        <translation>Port %1 nicht verfügbar</translation>
    </message>
    <message>
        <source>Please enter other port</source>
        <translation>Bitte einen anderen Port eingeben</translation>
    </message>
    <message>
        <source> ( Settings )</source>
        <translation> ( Einstellungen )</translation>
    </message>
    <message>
        <source>Setup error</source>
        <translation>Einrichtungsfehler</translation>
    </message>
    <message>
        <source>Please enter one stream key</source>
        <translation>Bitte mindestens einen Stream-Schlüssel eingeben</translation>
    </message>
    <message>
        <source>Warning #103</source>
        <translation>Warnung #103</translation>
    </message>
    <message>
        <source>No free worker.The app allocates additional workers.</source>
        <translation>Kein freier Worker. Die Anwendung richtet zusätzliche Worker ein.</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Pontaray Settings</source>
        <translation>Pontaray-Einstellungen</translation>
    </message>
    <message>
        <source>Custom Server 1</source>
        <translation>Eigener Server 1</translation>
    </message>
    <message>
        <source>Custom Server 2</source>
        <translation>Eigener Server 2</translation>
    </message>
    <message>
        <source>Custom Server 3</source>
        <translation>Eigener Server 3</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://help.pontaray.invalid/custom-proxy&quot; style=&quot;color:white;&quot;&gt;About Custom Proxy&lt;/a&gt; &amp;raquo;</source>
        <translation>&lt;a href=&quot;https://help.pontaray.invalid/custom-proxy&quot; style=&quot;color:white;&quot;&gt;Über eigene Proxys&lt;/a&gt; &amp;raquo;</translation>
    </message>
</context>
<context>
    <name>StatusBarWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Vantorel looks for libndi.so.6 or libndi.so.5 in $NDI_RUNTIME_DIR_V6, $NDI_RUNTIME_DIR_V5, the library path, /usr/local/lib, /usr/lib/x86_64-linux-gnu, /usr/lib64 and /usr/lib.</source>
        <translation>Vantorel sucht libndi.so.6 oder libndi.so.5 in $NDI_RUNTIME_DIR_V6, $NDI_RUNTIME_DIR_V5, im Bibliothekspfad, in /usr/local/lib, /usr/lib/x86_64-linux-gnu, /usr/lib64 und /usr/lib.</translation>
    </message>
    <message>
        <source>NDI runtime %1</source>
        <translation>NDI-Laufzeit %1</translation>
    </message>
    <message>
        <source>No NDI runtime found: nothing is on the network. Install the NDI runtime for Linux.</source>
        <translation>Keine NDI-Laufzeit gefunden: nichts erreicht das Netzwerk. Bitte die NDI-Laufzeit für Linux installieren.</translation>
    </message>
    <message>
        <source>The NDI runtime does not support this processor: nothing is on the network.</source>
        <translation>Die NDI-Laufzeit unterstützt diesen Prozessor nicht: nichts erreicht das Netzwerk.</translation>
    </message>
    <message>
        <source>NDI stand-in (VANTOREL_NDI=standin): nothing is on the network.</source>
        <translation>NDI-Ersatz (VANTOREL_NDI=standin): nichts erreicht das Netzwerk.</translation>
    </message>
</context>
<context>
    <name>StreamCtrl</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>Beschriftung</translation>
    </message>
    <message>
        <source>stream key</source>
        <translation>Stream-Schlüssel</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>--</source>
        <translation>--</translation>
    </message>
    <message>
        <source>decoded: 25 fps</source>
        <translation>dekodiert: 25 fps</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Reset buffer</source>
        <translation>Puffer leeren</translation>
    </message>
    <message>
        <source>NDI OFF</source>
        <translation>NDI AUS</translation>
    </message>
    <message>
        <source>Start Delay(ms)</source>
        <translation>Startverzögerung (ms)</translation>
    </message>
    <message>
        <source>Max Delay(ms)</source>
        <translation>Max. Verzögerung (ms)</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Set Folder</source>
        <translation>Ordner festlegen</translation>
    </message>
    <message>
        <source>waiting connection from source...</source>
        <translation>warte auf Verbindung der Quelle...</translation>
    </message>
    <message>
        <source>connected. analyzing data...</source>
        <translation>verbunden. Analysiere Daten...</translation>
    </message>
</context>
<context>
    <name>TestNDI</name>
    <message>
        <source>Test NDI Generator</source>
        <translation>NDI-Testgenerator</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>NDI OFF</source>
        <translation>NDI AUS</translation>
    </message>
    <message>
        <source>&lt;a style=&quot;color:white;&quot; href=&quot;http://www.vantorel.invalid/vantorel/help/testndi&quot;&gt;help &amp;raquo;&lt;/a&gt;</source>
        <translation>&lt;a style=&quot;color:white;&quot; href=&quot;http://www.vantorel.invalid/vantorel/help/testndi&quot;&gt;Hilfe &amp;raquo;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>HD (1280x720)</source>
        <translation>HD (1280x720)</translation>
    </message>
    <message>
        <source>FullHD (1920x1080)</source>
        <translation>Full HD (1920x1080)</translation>
    </message>
    <message>
        <source>4K (3840x2160)</source>
        <translation>4K (3840x2160)</translation>
    </message>
    <message>
        <source>25 fps</source>
        <translation>25 fps</translation>
    </message>
    <message>
        <source>30 fps</source>
        <translation>30 fps</translation>
    </message>
    <message>
        <source>50 fps</source>
        <translation>50 fps</translation>
    </message>
    <message>
        <source>60 fps</source>
        <translation>60 fps</translation>
    </message>
    <message>
        <source>real fps: wait...</source>
        <translation>echte fps: warten...</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>STOPP</translation>
    </message>
    <message>
        <source>frames: %1</source>
        <translation>Bilder: %1</translation>
    </message>
    <message>
        <source>real fps: %1</source>
        <translation>echte fps: %1</translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>Update Info</source>
        <translation>Update-Hinweis</translation>
    </message>
</context>
<context>
    <name>WDGDelay</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Start Delay(ms):</source>
        <translation>Startverzögerung (ms):</translation>
    </message>
</context>
<context>
    <name>WDGIgnoreAudio</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Ignore Audio</source>
        <translation>Audio ignorieren</translation>
    </message>
</context>
<context>
    <name>WDGInputFPS</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Input FPS</source>
        <translation>Eingangs-FPS</translation>
    </message>
    <message>
        <source>auto</source>
        <translation>auto</translation>
    </message>
    <message>
        <source>25 fps</source>
        <translation>25 fps</translation>
    </message>
    <message>
        <source>30 fps</source>
        <translation>30 fps</translation>
    </message>
    <message>
        <source>50 fps</source>
        <translation>50 fps</translation>
    </message>
    <message>
        <source>60 fps</source>
        <translation>60 fps</translation>
    </message>
</context>
<context>
    <name>WDGRecord</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
</context>
</TS>

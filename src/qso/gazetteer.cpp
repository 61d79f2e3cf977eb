// The towns the simulated stations live in: real towns written from public
// geography, by the names of the country list (cty.dat). Every entity with
// at least a thousandth of the calls in the call list has several towns;
// where a country's call areas mean regions, the towns of each area. The
// rest have their capital (or main settlement), which a station gives as
// "QTH NR <capital>". One entity a paragraph:
//
//   Entity name|another spelling
//     KEY TOWN|TOWN|TOWN
//   Entity name = CAPITAL
//
// A KEY is "*" (any call of the entity), an area digit ("3": the call's
// area is 3), a prefix with its digit ("PT2": calls beginning so, before
// the digits) or "+" and a letter (the first letter after the area digit,
// as Argentina's provinces go). A town keyed with its state or province
// is "TOWN,ST".
#include "qso/gazetteer.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "qso/words.h"
#include "text/text.h"

namespace beeplo::qso {

namespace {

// The table is read by entities(), and its layout carries the meaning: a line beginning in the
// first column opens an entity, an indented line adds one area to the entity opened last, and a
// capital stands after an equals sign with a blank on both sides. The empty line right after the
// opening bracket disappears in split(). The towns and capitals handed out later are views into
// this text, which stays valid because it has static storage.
constexpr std::string_view gazetteer_text = R"(
United States of America|United States|USA
  1 BOSTON,MA|WORCESTER,MA|SPRINGFIELD,MA|HARTFORD,CT|NEW HAVEN,CT|PROVIDENCE,RI|PORTLAND,ME|BANGOR,ME|BURLINGTON,VT|CONCORD,NH|NASHUA,NH
  2 NEW YORK,NY|ALBANY,NY|BUFFALO,NY|ROCHESTER,NY|SYRACUSE,NY|NEWARK,NJ|TRENTON,NJ|PRINCETON,NJ
  3 PHILADELPHIA,PA|PITTSBURGH,PA|HARRISBURG,PA|ERIE,PA|BALTIMORE,MD|ANNAPOLIS,MD|WILMINGTON,DE|DOVER,DE|WASHINGTON,DC
  4 ATLANTA,GA|SAVANNAH,GA|MIAMI,FL|TAMPA,FL|ORLANDO,FL|CHARLOTTE,NC|RALEIGH,NC|COLUMBIA,SC|NASHVILLE,TN|MEMPHIS,TN|RICHMOND,VA|NORFOLK,VA|LOUISVILLE,KY|LEXINGTON,KY|BIRMINGHAM,AL|HUNTSVILLE,AL
  5 DALLAS,TX|HOUSTON,TX|AUSTIN,TX|SAN ANTONIO,TX|EL PASO,TX|OKLAHOMA CITY,OK|TULSA,OK|NEW ORLEANS,LA|BATON ROUGE,LA|JACKSON,MS|LITTLE ROCK,AR|ALBUQUERQUE,NM|SANTA FE,NM
  6 LOS ANGELES,CA|SAN DIEGO,CA|SAN FRANCISCO,CA|SACRAMENTO,CA|SAN JOSE,CA|FRESNO,CA|OAKLAND,CA|SANTA BARBARA,CA
  7 SEATTLE,WA|SPOKANE,WA|TACOMA,WA|PORTLAND,OR|EUGENE,OR|PHOENIX,AZ|TUCSON,AZ|SALT LAKE CITY,UT|BOISE,ID|LAS VEGAS,NV|RENO,NV|BILLINGS,MT|MISSOULA,MT|CHEYENNE,WY
  8 DETROIT,MI|GRAND RAPIDS,MI|LANSING,MI|CLEVELAND,OH|COLUMBUS,OH|CINCINNATI,OH|DAYTON,OH|TOLEDO,OH|CHARLESTON,WV|MORGANTOWN,WV
  9 CHICAGO,IL|SPRINGFIELD,IL|PEORIA,IL|INDIANAPOLIS,IN|FORT WAYNE,IN|MILWAUKEE,WI|MADISON,WI|GREEN BAY,WI
  0 DENVER,CO|COLORADO SPRINGS,CO|MINNEAPOLIS,MN|DULUTH,MN|ST LOUIS,MO|KANSAS CITY,MO|DES MOINES,IA|OMAHA,NE|LINCOLN,NE|WICHITA,KS|TOPEKA,KS|FARGO,ND|BISMARCK,ND|SIOUX FALLS,SD|RAPID CITY,SD
Alaska
  * ANCHORAGE,AK|FAIRBANKS,AK|JUNEAU,AK|WASILLA,AK|KODIAK,AK
Hawaii
  * HONOLULU,HI|HILO,HI|KAILUA,HI|KAHULUI,HI|LIHUE,HI
Puerto Rico
  * SAN JUAN|PONCE|MAYAGUEZ|ARECIBO|CAGUAS|BAYAMON
Guantanamo Bay
  * WINDWARD POINT|LEEWARD POINT
Canada
  VY0 IQALUIT,NU
  VY1 WHITEHORSE,YT|DAWSON CITY,YT
  VY2 CHARLOTTETOWN,PE|SUMMERSIDE,PE
  VO1 ST JOHNS,NL|GANDER,NL|CORNER BROOK,NL
  VO2 HAPPY VALLEY GOOSE BAY,NL|LABRADOR CITY,NL
  1 HALIFAX,NS|DARTMOUTH,NS|TRURO,NS|SYDNEY,NS
  2 MONTREAL,QC|QUEBEC,QC|SHERBROOKE,QC|GATINEAU,QC|TROIS RIVIERES,QC
  3 TORONTO,ON|OTTAWA,ON|HAMILTON,ON|LONDON,ON|KINGSTON,ON|WINDSOR,ON|SUDBURY,ON
  4 WINNIPEG,MB|BRANDON,MB|THOMPSON,MB
  5 REGINA,SK|SASKATOON,SK|MOOSE JAW,SK
  6 CALGARY,AB|EDMONTON,AB|RED DEER,AB|LETHBRIDGE,AB
  7 VANCOUVER,BC|VICTORIA,BC|KELOWNA,BC|KAMLOOPS,BC|PRINCE GEORGE,BC
  8 YELLOWKNIFE,NT|INUVIK,NT
  9 FREDERICTON,NB|MONCTON,NB|SAINT JOHN,NB
Japan
  1 TOKYO|YOKOHAMA|CHIBA|SAITAMA|KAWASAKI|MITO|UTSUNOMIYA
  2 NAGOYA|SHIZUOKA|HAMAMATSU|GIFU|TSU
  3 OSAKA|KYOTO|KOBE|NARA|WAKAYAMA|OTSU
  4 HIROSHIMA|OKAYAMA|YAMAGUCHI|MATSUE|TOTTORI
  5 MATSUYAMA|TAKAMATSU|KOCHI|TOKUSHIMA
  6 FUKUOKA|KUMAMOTO|KAGOSHIMA|NAGASAKI|OITA|NAHA
  7 SENDAI|AOMORI|MORIOKA|AKITA|YAMAGATA|FUKUSHIMA
  8 SAPPORO|ASAHIKAWA|HAKODATE|KUSHIRO|OBIHIRO
  9 KANAZAWA|TOYAMA|FUKUI
  0 NIIGATA|NAGANO|MATSUMOTO
Australia
  1 CANBERRA|QUEANBEYAN
  2 SYDNEY|NEWCASTLE|WOLLONGONG|DUBBO|WAGGA WAGGA
  3 MELBOURNE|GEELONG|BALLARAT|BENDIGO
  4 BRISBANE|CAIRNS|TOWNSVILLE|TOOWOOMBA|ROCKHAMPTON
  5 ADELAIDE|MOUNT GAMBIER|WHYALLA
  6 PERTH|BUNBURY|GERALDTON|KALGOORLIE
  7 HOBART|LAUNCESTON|DEVONPORT
  8 DARWIN|ALICE SPRINGS|KATHERINE
Brazil
  PT2 BRASILIA
  1 RIO DE JANEIRO|NITEROI|PETROPOLIS|VITORIA
  2 SAO PAULO|CAMPINAS|SANTOS|SOROCABA|RIBEIRAO PRETO
  3 PORTO ALEGRE|CAXIAS DO SUL|PELOTAS|SANTA MARIA
  4 BELO HORIZONTE|UBERLANDIA|JUIZ DE FORA
  5 CURITIBA|LONDRINA|FLORIANOPOLIS|JOINVILLE|BLUMENAU
  6 SALVADOR|FEIRA DE SANTANA|ARACAJU
  7 RECIFE|FORTALEZA|NATAL|MACEIO|JOAO PESSOA
  8 BELEM|MANAUS|SAO LUIS|TERESINA|MACAPA
  9 GOIANIA|CAMPO GRANDE|CUIABA|ANAPOLIS
Argentina
  +A BUENOS AIRES
  +B BUENOS AIRES
  +C BUENOS AIRES
  +D LA PLATA|MAR DEL PLATA|BAHIA BLANCA|TANDIL
  +E LA PLATA|MAR DEL PLATA|BAHIA BLANCA|LUJAN
  +F ROSARIO|SANTA FE|RAFAELA
  +G RESISTENCIA|FORMOSA
  +H CORDOBA|RIO CUARTO|VILLA MARIA
  +I POSADAS|OBERA
  +J PARANA|CONCORDIA
  +K SAN MIGUEL DE TUCUMAN
  +L CORRIENTES|GOYA
  +M MENDOZA|SAN RAFAEL
  +N SANTIAGO DEL ESTERO
  +O SALTA
  +P SAN JUAN
  +Q SAN LUIS|VILLA MERCEDES
  +R CATAMARCA
  +S LA RIOJA
  +T SAN SALVADOR DE JUJUY
  +U SANTA ROSA
  +V VIEDMA|BARILOCHE|GENERAL ROCA
  +W RAWSON|TRELEW|COMODORO RIVADAVIA
  +X RIO GALLEGOS|USHUAIA
  +Y NEUQUEN|ZAPALA
  * BUENOS AIRES|CORDOBA|ROSARIO|MENDOZA|LA PLATA
European Russia|Russia
  1 ST PETERSBURG|MURMANSK|ARKHANGELSK|VOLOGDA|PETROZAVODSK|PSKOV
  3 MOSCOW|TULA|VORONEZH|YAROSLAVL|KALUGA|RYAZAN|SMOLENSK
  4 SAMARA|KAZAN|SARATOV|NIZHNY NOVGOROD|PENZA|ULYANOVSK|VOLGOGRAD
  6 ROSTOV|KRASNODAR|STAVROPOL|SOCHI|MAKHACHKALA
  7 ROSTOV|KRASNODAR|STAVROPOL|NALCHIK
  9 PERM|UFA|ORENBURG|SYKTYVKAR
  * MOSCOW|ST PETERSBURG|KAZAN|SAMARA|VORONEZH|ROSTOV|PERM
Asiatic Russia
  8 NOVOSIBIRSK|OMSK|TOMSK|BARNAUL
  9 EKATERINBURG|CHELYABINSK|TYUMEN|NOVOSIBIRSK|OMSK|KURGAN|KEMEROVO
  0 KRASNOYARSK|IRKUTSK|VLADIVOSTOK|KHABAROVSK|YAKUTSK|CHITA|MAGADAN
  * NOVOSIBIRSK|OMSK|IRKUTSK|EKATERINBURG|KRASNOYARSK|VLADIVOSTOK
Kaliningrad
  * SOVETSK|CHERNYAKHOVSK|BALTIYSK|GUSEV|ZELENOGRADSK|SVETLOGORSK
Italy
  IV3 TRIESTE|UDINE|PORDENONE|GORIZIA
  1 TORINO|GENOVA|AOSTA|CUNEO|ALESSANDRIA|SANREMO
  2 MILANO|BERGAMO|BRESCIA|COMO|PAVIA|VARESE
  3 VENEZIA|VERONA|PADOVA|VICENZA|TREVISO|TRENTO
  4 BOLOGNA|MODENA|PARMA|REGGIO EMILIA|RAVENNA|FERRARA
  5 FIRENZE|PISA|LIVORNO|SIENA|LUCCA|AREZZO
  6 ANCONA|PESCARA|L AQUILA|MACERATA|CHIETI
  7 BARI|TARANTO|LECCE|FOGGIA|BRINDISI|POTENZA
  8 NAPOLI|SALERNO|CASERTA|COSENZA|REGGIO CALABRIA|CAMPOBASSO
  0 ROMA|LATINA|VITERBO|PERUGIA|TERNI|FROSINONE
  * ROMA|MILANO|TORINO|NAPOLI|FIRENZE|BOLOGNA
Sicily
  * PALERMO|CATANIA|MESSINA|SIRACUSA|TRAPANI|AGRIGENTO
Sardinia
  * CAGLIARI|SASSARI|OLBIA|NUORO|ORISTANO
Indonesia
  0 JAKARTA|BEKASI|TANGERANG|DEPOK
  1 BANDUNG|BOGOR|CIREBON|SUKABUMI
  2 SEMARANG|YOGYAKARTA|SURAKARTA|MAGELANG
  3 SURABAYA|MALANG|KEDIRI|JEMBER
  4 PALEMBANG|JAMBI|BENGKULU|BANDAR LAMPUNG
  5 PADANG|PEKANBARU|BATAM
  6 MEDAN|BANDA ACEH|PEMATANGSIANTAR
  7 BANJARMASIN|PONTIANAK|BALIKPAPAN|SAMARINDA
  8 MAKASSAR|MANADO|PALU|KENDARI|AMBON
  9 DENPASAR|MATARAM|KUPANG|JAYAPURA
  * JAKARTA|SURABAYA|BANDUNG|MEDAN|SEMARANG
Poland
  1 SZCZECIN|KOSZALIN|SLUPSK
  2 GDANSK|GDYNIA|BYDGOSZCZ|TORUN|ELBLAG
  3 POZNAN|ZIELONA GORA|GORZOW|LESZNO
  4 BIALYSTOK|OLSZTYN|SUWALKI
  5 WARSZAWA|RADOM|PLOCK|SIEDLCE
  6 WROCLAW|OPOLE|LEGNICA|WALBRZYCH
  7 LODZ|KIELCE|PIOTRKOW
  8 LUBLIN|RZESZOW|ZAMOSC|PRZEMYSL
  9 KRAKOW|KATOWICE|GLIWICE|TARNOW|BIELSKO BIALA
  * WARSZAWA|KRAKOW|GDANSK|WROCLAW|POZNAN|LODZ
Spain
  1 A CORUNA|VIGO|OVIEDO|GIJON|LEON|SANTANDER|VALLADOLID|BURGOS|SALAMANCA
  2 BILBAO|SAN SEBASTIAN|VITORIA|PAMPLONA|LOGRONO|ZARAGOZA|HUESCA
  3 BARCELONA|GIRONA|TARRAGONA|LLEIDA|SABADELL
  4 MADRID|TOLEDO|ALCALA|GUADALAJARA|CACERES|BADAJOZ|CIUDAD REAL
  5 VALENCIA|ALICANTE|CASTELLON|MURCIA|CARTAGENA|ALBACETE
  7 SEVILLA|MALAGA|GRANADA|CORDOBA|CADIZ|ALMERIA|JAEN|HUELVA
  * MADRID|BARCELONA|VALENCIA|SEVILLA|BILBAO|ZARAGOZA
Balearic Islands
  * PALMA|MAHON|IBIZA|MANACOR
Canary Islands
  * LAS PALMAS|SANTA CRUZ|LA LAGUNA|ARRECIFE|TELDE
Ceuta & Melilla = CEUTA
Fed. Rep. of Germany|Germany
  * BERLIN|HAMBURG|MUENCHEN|KOELN|FRANKFURT|STUTTGART|DRESDEN|LEIPZIG|HANNOVER|BREMEN|NUERNBERG|KIEL|BONN|ESSEN|DORTMUND|ROSTOCK|ERFURT|KASSEL|FREIBURG|AUGSBURG
England
  * LONDON|MANCHESTER|BIRMINGHAM|LEEDS|BRISTOL|YORK|OXFORD|NORWICH|LIVERPOOL|SHEFFIELD|NOTTINGHAM|CAMBRIDGE|BRIGHTON|EXETER|NEWCASTLE|PLYMOUTH
Scotland
  * EDINBURGH|GLASGOW|ABERDEEN|DUNDEE|INVERNESS|PERTH|STIRLING
Wales
  * CARDIFF|SWANSEA|NEWPORT|WREXHAM|BANGOR|ABERYSTWYTH
Northern Ireland
  * BELFAST|DERRY|LISBURN|NEWRY|BANGOR|ARMAGH
Ireland
  * DUBLIN|CORK|GALWAY|LIMERICK|WATERFORD|KILKENNY|SLIGO
France
  * PARIS|LYON|MARSEILLE|TOULOUSE|BORDEAUX|NANTES|LILLE|STRASBOURG|NICE|RENNES|GRENOBLE|DIJON|MONTPELLIER|REIMS|BREST|TOURS
Corsica
  * AJACCIO|BASTIA|CALVI|PORTO VECCHIO
Netherlands
  * AMSTERDAM|ROTTERDAM|UTRECHT|DEN HAAG|EINDHOVEN|GRONINGEN|NIJMEGEN|ZWOLLE|LEIDEN|MAASTRICHT
Belgium
  * BRUXELLES|ANTWERPEN|GENT|LIEGE|BRUGGE|NAMUR|LEUVEN|CHARLEROI|HASSELT
Czech Republic|Czechia
  * PRAHA|BRNO|OSTRAVA|PLZEN|OLOMOUC|LIBEREC|PARDUBICE|ZLIN
Slovak Republic|Slovakia
  * BRATISLAVA|KOSICE|ZILINA|NITRA|PRESOV|BANSKA BYSTRICA|TRNAVA
Switzerland
  * ZUERICH|BERN|GENEVE|BASEL|LUZERN|LAUSANNE|ST GALLEN|LUGANO
Austria
  1 WIEN
  2 SALZBURG|HALLEIN
  3 ST POELTEN|KREMS|WIENER NEUSTADT
  4 EISENSTADT|OBERWART
  5 LINZ|WELS|STEYR
  6 GRAZ|LEOBEN
  7 INNSBRUCK|KUFSTEIN
  8 KLAGENFURT|VILLACH
  9 BREGENZ|DORNBIRN|FELDKIRCH
  * WIEN|GRAZ|LINZ|SALZBURG|INNSBRUCK
Hungary
  * BUDAPEST|DEBRECEN|SZEGED|PECS|GYOR|MISKOLC|SZEKESFEHERVAR|KECSKEMET
Ukraine
  * KYIV|LVIV|ODESA|KHARKIV|DNIPRO|ZAPORIZHZHIA|VINNYTSIA|POLTAVA|CHERNIHIV
Finland
  1 TURKU|PORI|SALO
  2 HELSINKI|ESPOO|VANTAA|PORVOO
  3 TAMPERE|LAHTI|HAMEENLINNA
  4 MIKKELI|SAVONLINNA
  5 KOUVOLA|KOTKA|LAPPEENRANTA
  6 VAASA|JYVASKYLA|SEINAJOKI
  7 KUOPIO|JOENSUU
  8 OULU|KAJAANI
  9 ROVANIEMI|KEMI
  * HELSINKI|TAMPERE|TURKU|OULU
Aland Islands = MARIEHAMN
Sweden
  0 STOCKHOLM|SODERTALJE
  1 VISBY
  2 LULEA|UMEA|SKELLEFTEA|KIRUNA
  3 SUNDSVALL|OSTERSUND|GAVLE
  4 FALUN|KARLSTAD|OREBRO
  5 UPPSALA|VASTERAS|LINKOPING|NORRKOPING
  6 GOTEBORG|BORAS|HALMSTAD
  7 MALMO|LUND|VAXJO|KALMAR
  * STOCKHOLM|GOTEBORG|MALMO|UPPSALA
Norway
  * OSLO|BERGEN|TRONDHEIM|STAVANGER|TROMSO|KRISTIANSAND|BODO
Denmark
  * KOBENHAVN|AARHUS|ODENSE|AALBORG|ESBJERG|RANDERS
Slovenia
  * LJUBLJANA|MARIBOR|CELJE|KRANJ|KOPER|NOVO MESTO
Croatia
  * ZAGREB|SPLIT|RIJEKA|OSIJEK|ZADAR|PULA|DUBROVNIK
Romania
  2 TIMISOARA|ARAD|RESITA
  3 BUCURESTI
  4 GALATI|CONSTANTA|BRAILA|TULCEA
  5 CLUJ|ORADEA|BAIA MARE|SATU MARE
  6 BRASOV|SIBIU|TARGU MURES
  7 CRAIOVA|PITESTI|RAMNICU VALCEA
  8 IASI|BACAU|SUCEAVA|BOTOSANI
  9 PLOIESTI|BUZAU|TARGOVISTE
  * BUCURESTI|CLUJ|TIMISOARA|IASI|CONSTANTA|BRASOV
Bulgaria
  * SOFIA|PLOVDIV|VARNA|BURGAS|RUSE|STARA ZAGORA|PLEVEN
Serbia
  * BEOGRAD|NOVI SAD|NIS|KRAGUJEVAC|SUBOTICA|CACAK
Bosnia-Herzegovina
  * SARAJEVO|BANJA LUKA|TUZLA|ZENICA|MOSTAR
Greece
  * ATHINA|THESSALONIKI|PATRA|IRAKLIO|LARISA|VOLOS|IOANNINA
Portugal
  * LISBOA|PORTO|COIMBRA|FARO|BRAGA|AVEIRO|SETUBAL
New Zealand
  1 AUCKLAND|HAMILTON|WHANGAREI|TAURANGA
  2 WELLINGTON|NAPIER|PALMERSTON NORTH|NEW PLYMOUTH
  3 CHRISTCHURCH|NELSON|TIMARU
  4 DUNEDIN|INVERCARGILL|QUEENSTOWN
  * AUCKLAND|WELLINGTON|CHRISTCHURCH|DUNEDIN
Chile
  * SANTIAGO|VALPARAISO|CONCEPCION|ANTOFAGASTA|TEMUCO|LA SERENA|PUNTA ARENAS
Lithuania
  * VILNIUS|KAUNAS|KLAIPEDA|SIAULIAI|PANEVEZYS
Latvia
  * RIGA|DAUGAVPILS|LIEPAJA|JELGAVA|VENTSPILS
Estonia
  * TALLINN|TARTU|NARVA|PARNU
Belarus
  * MINSK|GOMEL|MOGILEV|VITEBSK|GRODNO|BREST
Philippines
  * MANILA|QUEZON CITY|CEBU|DAVAO|ILOILO|BAGUIO
Republic of Korea
  * SEOUL|BUSAN|DAEGU|INCHEON|GWANGJU|DAEJEON|ULSAN
China
  1 BEIJING
  2 HARBIN|SHENYANG|CHANGCHUN|DALIAN
  3 TIANJIN|SHIJIAZHUANG|TAIYUAN|HOHHOT
  4 SHANGHAI|JINAN|QINGDAO|NANJING|SUZHOU
  5 HANGZHOU|FUZHOU|XIAMEN|NANCHANG|NINGBO
  6 HEFEI|ZHENGZHOU|WUHAN
  7 CHANGSHA|GUANGZHOU|SHENZHEN|NANNING|HAIKOU
  8 CHENGDU|CHONGQING|KUNMING|GUIYANG
  9 XIAN|LANZHOU|XINING|YINCHUAN
  0 URUMQI|LHASA
  * BEIJING|SHANGHAI|GUANGZHOU|CHENGDU|WUHAN
Israel
  * TEL AVIV|JERUSALEM|HAIFA|BEER SHEVA|NETANYA|ASHDOD
Mexico
  1 MEXICO CITY|GUADALAJARA|PUEBLA|TOLUCA|QUERETARO
  2 MONTERREY|CHIHUAHUA|TIJUANA|HERMOSILLO|SALTILLO
  3 MERIDA|VERACRUZ|VILLAHERMOSA|CANCUN|OAXACA
  * MEXICO CITY|GUADALAJARA|MONTERREY|PUEBLA|MERIDA
India
  * DELHI|MUMBAI|CHENNAI|BANGALORE|KOLKATA|HYDERABAD|PUNE
Asiatic Turkey
  * ANKARA|IZMIR|BURSA|ANTALYA|ADANA|KONYA|SAMSUN
European Turkey = ISTANBUL
Thailand
  * BANGKOK|CHIANG MAI|PHUKET|KHON KAEN|HAT YAI|PATTAYA
Kazakhstan
  * ALMATY|ASTANA|KARAGANDA|SHYMKENT|PAVLODAR
Cuba
  * HAVANA|SANTIAGO DE CUBA|CAMAGUEY|HOLGUIN|SANTA CLARA
South Africa
  1 CAPE TOWN|STELLENBOSCH|GEORGE
  2 PORT ELIZABETH|EAST LONDON
  3 KIMBERLEY|UPINGTON
  4 BLOEMFONTEIN|WELKOM
  5 DURBAN|PIETERMARITZBURG
  6 JOHANNESBURG|PRETORIA|POLOKWANE|NELSPRUIT
  * JOHANNESBURG|CAPE TOWN|DURBAN|PRETORIA
West Malaysia = KUALA LUMPUR
East Malaysia = KOTA KINABALU
Uruguay = MONTEVIDEO
Colombia = BOGOTA
Cyprus = NICOSIA
Costa Rica = SAN JOSE
Venezuela = CARACAS
North Macedonia = SKOPJE
Dominican Republic = SANTO DOMINGO
Madeira Islands = FUNCHAL
Taiwan = TAIPEI
Luxembourg = LUXEMBOURG CITY
Azores = PONTA DELGADA
Moldova = CHISINAU
Malta = VALLETTA
Panama = PANAMA CITY
Ecuador = QUITO
Cayman Islands = GEORGE TOWN
Crete = IRAKLIO
Paraguay = ASUNCION
Iceland = REYKJAVIK
Hong Kong = KOWLOON
Saudi Arabia = RIYADH
US Virgin Islands = CHARLOTTE AMALIE
Aruba = ORANJESTAD
Guernsey = ST PETER PORT
Georgia = TBILISI
Morocco = RABAT
Oman = MUSCAT
Peru = LIMA
Martinique = FORT DE FRANCE
Belize = BELMOPAN
Trinidad & Tobago = PORT OF SPAIN
Isle of Man = DOUGLAS
Bonaire = KRALENDIJK
United Arab Emirates = ABU DHABI
Guam = HAGATNA
Dodecanese = RODOS
Liechtenstein = VADUZ
Qatar = DOHA
Honduras = TEGUCIGALPA
Barbados = BRIDGETOWN
Kuwait = KUWAIT CITY
St. Kitts & Nevis = BASSETERRE
Singapore = SINGAPORE
Montenegro = PODGORICA
Albania = TIRANA
Mongolia = ULAANBAATAR
Jamaica = KINGSTON
Bahamas = NASSAU
Guadeloupe = BASSE TERRE
Jersey = ST HELIER
Lebanon = BEIRUT
Andorra = ANDORRA LA VELLA
Bermuda = HAMILTON
New Caledonia = NOUMEA
Guatemala = GUATEMALA CITY
Falkland Islands = STANLEY
Curacao = WILLEMSTAD
Algeria = ALGIERS
Uzbekistan = TASHKENT
Madagascar = ANTANANARIVO
St. Lucia = CASTRIES
Reunion Island = ST DENIS
Vietnam = HANOI
Mauritius = PORT LOUIS
Haiti = PORT AU PRINCE
St. Barthelemy = GUSTAVIA
San Marino = SAN MARINO
Cape Verde = PRAIA
Kyrgyzstan = BISHKEK
Suriname = PARAMARIBO
Pakistan = ISLAMABAD
Republic of Kosovo = PRISTINA
French Guiana = CAYENNE
Iraq = BAGHDAD
Faroe Islands = TORSHAVN
Saba & St. Eustatius = THE BOTTOM
Tanzania = DODOMA
Brunei Darussalam = BANDAR SERI BEGAWAN
Namibia = WINDHOEK
Kenya = NAIROBI
Bahrain = MANAMA
Monaco = MONTE CARLO
Antigua & Barbuda = ST JOHNS
Greenland = NUUK
Western Sahara = LAAYOUNE
Ogasawara = CHICHIJIMA
Antarctica = MCMURDO
Gibraltar = GIBRALTAR
African Italy = LAMPEDUSA
Armenia = YEREVAN
Iran = TEHRAN
Sint Maarten = PHILIPSBURG
Liberia = MONROVIA
St. Martin = MARIGOT
Azerbaijan = BAKU
Fiji = SUVA
Turks & Caicos Islands = COCKBURN TOWN
Svalbard = LONGYEARBYEN
Malawi = LILONGWE
El Salvador = SAN SALVADOR
Dominica = ROSEAU
Mariana Islands = SAIPAN
Bolivia = LA PAZ
The Gambia = BANJUL
Egypt = CAIRO
Zambia = LUSAKA
Tajikistan = DUSHANBE
Seychelles = VICTORIA
Mayotte = MAMOUDZOU
Maldives = MALE
Ghana = ACCRA
Sri Lanka = COLOMBO
South Cook Islands = AVARUA
Tunisia = TUNIS
French Polynesia = PAPEETE
Palestine = RAMALLAH
Sudan = KHARTOUM
Marshall Islands = MAJURO
Jordan = AMMAN
Fernando de Noronha = VILA DOS REMEDIOS
Vanuatu = PORT VILA
Nicaragua = MANAGUA
Grenada = ST GEORGES
Montserrat = BRADES
Bangladesh = DHAKA
Rwanda = KIGALI
Benin = PORTO NOVO
Uganda = KAMPALA
Austral Islands = MATAURA
Rodriguez Island = PORT MATHURIN
Lesotho = MASERU
St. Vincent = KINGSTOWN
Rotuma Island = AHAU
Samoa = APIA
Zimbabwe = HARARE
Vatican City = ROMA
Palau = NGERULMUD
Mozambique = MAPUTO
Afghanistan = KABUL
Norfolk Island = KINGSTON
Djibouti = DJIBOUTI CITY
St. Pierre & Miquelon = ST PIERRE
Papua New Guinea = PORT MORESBY
Republic of the Congo = BRAZZAVILLE
Gabon = LIBREVILLE
Nepal = KATHMANDU
Togo = LOME
Turkmenistan = ASHGABAT
Desecheo Island = MAYAGUEZ
Senegal = DAKAR
Shetland Islands = LERWICK
Comoros = MORONI
Niue = ALOFI
San Andres & Providencia = SAN ANDRES
Kure Island = GREEN ISLAND
Cocos (Keeling) Islands = WEST ISLAND
Andaman & Nicobar Is. = PORT BLAIR
Burkina Faso = OUAGADOUGOU
British Virgin Islands = ROAD TOWN
Anguilla = THE VALLEY
Agalega & St. Brandon = VINGT CINQ
Sao Tome & Principe = SAO TOME
Macao = TAIPA
Cocos Island = CHATHAM BAY
ITU HQ = GENEVE
United Nations HQ = NEW YORK
Tonga = NUKUALOFA
South Shetland Islands = KING GEORGE ISLAND
St. Helena = JAMESTOWN
Central African Republic = BANGUI
Solomon Islands = HONIARA
Baker & Howland Islands = BAKER ISLAND
Guinea = CONAKRY
Dem. Rep. of the Congo = KINSHASA
Timor - Leste = DILI
Tuvalu = FUNAFUTI
Botswana = GABORONE
Ethiopia = ADDIS ABABA
Angola = LUANDA
Sable Island = HALIFAX
Myanmar = YANGON
Marquesas Islands = NUKU HIVA
North Cook Islands = PENRHYN
Wallis & Futuna Islands = MATA UTU
Mauritania = NOUAKCHOTT
Palmyra & Jarvis Islands = PALMYRA ATOLL
Guyana = GEORGETOWN
Mali = BAMAKO
Galapagos Islands = PUERTO AYORA
Western Kiribati = TARAWA
Swains Island = TAULAGA
Willis Island = WILLIS ISLET
Pitcairn Island = ADAMSTOWN
Cote d'Ivoire = YAMOUSSOUKRO
Guinea-Bissau = BISSAU
Lakshadweep Islands = KAVARATTI
Franz Josef Land = NAGURSKOYE
Burundi = GITEGA
Minami Torishima = MARCUS ISLAND
Juan de Nova, Europa = EUROPA ISLAND
Aves Island = AVES
Cameroon = YAOUNDE
Sierra Leone = FREETOWN
Spratly Islands = SPRATLY
Micronesia = PALIKIR
Market Reef = MARKET
Tokelau Islands = FAKAOFO
Cambodia = PHNOM PENH
Sov Mil Order of Malta = ROMA
Chad = NDJAMENA
Vienna Intl Ctr = WIEN
Wake Island = WAKE
South Georgia Island = KING EDWARD POINT
South Sandwich Islands = THULE ISLAND
Midway Island = SAND ISLAND
Laos = VIENTIANE
Somalia = MOGADISHU
Juan Fernandez Islands = SAN JUAN BAUTISTA
N.Z. Subantarctic Is. = CAMPBELL ISLAND
Annobon Island = SAN ANTONIO DE PALE
Ascension Island = GEORGETOWN
Eastern Kiribati = KIRITIMATI
Crozet Island = ALFRED FAURE
Malpelo Island = MALPELO
Bear Island = BJORNOYA
Navassa Island = LULU TOWN
Peter 1 Island = PETER I
DPR of Korea = PYONGYANG
South Orkney Islands = SIGNY
Conway Reef = CEVA I RA
Kingdom of Eswatini = MBABANE
Christmas Island = FLYING FISH COVE
Central Kiribati = KANTON
Temotu Province = LATA
Mount Athos = KARYES
St. Paul Island = ATWOOD COVE
Heard Island = ATLAS COVE
Libya = TRIPOLI
Ducie Island = ACADIA
Jan Mayen = OLONKINBYEN
Banaba Island = TABIANG
UK Base Areas on Cyprus = AKROTIRI
Clipperton Island = CLIPPERTON ROCK
Syria = DAMASCUS
Bhutan = THIMPHU
Pratas Island = DONGSHA
San Felix & San Ambrosio = SAN FELIX
Johnston Island = JOHNSTON ATOLL
St. Peter & St. Paul = BELMONTE
Nigeria = ABUJA
Glorioso Islands = GRANDE GLORIEUSE
American Samoa = PAGO PAGO
Scarborough Reef = SCARBOROUGH SHOAL
Niger = NIAMEY
Chagos Islands = DIEGO GARCIA
Nauru = YAREN
Easter Island = HANGA ROA
Macquarie Island = MACQUARIE STATION
Kermadec Islands = RAOUL ISLAND
Chesterfield Islands = ILE LONGUE
Bouvet = NYROYSA
Lord Howe Island = LORD HOWE
Kerguelen Islands = PORT AUX FRANCAIS
Trindade & Martim Vaz = TRINDADE
Pr. Edward & Marion Is. = MARION BASE
Chatham Islands = WAITANGI
Tristan da Cunha & Gough = EDINBURGH OF THE SEVEN SEAS
Yemen = SANAA
Tromelin Island = TROMELIN
Eritrea = ASMARA
Amsterdam & St. Paul Is. = MARTIN DE VIVIES
Equatorial Guinea = MALABO
Revillagigedo = SOCORRO
Republic of South Sudan = JUBA
Mellish Reef = MELLISH)";

// One area line as stored in the map. An entity with several spellings holds a separate copy under
// each of them, but the towns of the copies view the same text.
struct Area {
  std::string key;
  // Kept as written, with any ",ST" ending, because whereabouts() hands it on and only
  // gazetteer_towns() cuts it off.
  std::vector<std::string_view> towns;
};

// Areas and capital may both be filled: the capital is looked at only when no area fits a call.
struct Entity {
  std::vector<Area> areas;  // the most particular keys first
  // Empty for an entity that was written with area lines only.
  std::string_view capital;
};

// Cuts the text at the separators and drops empty parts, so two separators in a row or one at
// either end add nothing: "A||B" gives A and B, and an empty text gives an empty list. The parts
// are views, so the text behind them has to live as long as they are used.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    // The last part has no separator after it and runs to the end; start then becomes size + 1,
    // which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    // Callers rely on no part being empty: entities() looks at line.front() without a check.
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The order in which keys are tried: prefixes, then letters, then digits,
// then the whole entity.
int key_rank(std::string_view key) {
  // "*" is one character long as well, so it has to be tested before the length, or it would rank
  // with the digits.
  if (key == "*") return 3;
  if (key.size() == 1) return 2;
  // A prefix key must not begin with '+', and a letter key needs its letter, since whereabouts()
  // reads key[1].
  if (key.front() == '+') return 1;
  // What is left is a prefix with its digit, such as PT2 or VY0.
  return 0;
}

// Parses the table on the first call and returns the same map afterwards; the initialization of a
// local static runs once even with several threads. The keys are names passed through
// comparable(), so a lookup has to pass its name through it too.
const std::map<std::string, Entity>& entities() {
  static const std::map<std::string, Entity> table = [] {
    std::map<std::string, Entity> result;
    // The spellings of the entity line read last; they stay in force for the indented lines below
    // it until the next entity line clears them.
    std::vector<std::string> names;
    for (std::string_view line : split(gazetteer_text, '\n')) {
      if (line.front() != ' ') {
        // Without an equals sign this is npos, and substr(0, npos) takes the whole line as the
        // list of spellings.
        const std::size_t equals = line.find(" = ");
        names.clear();
        for (std::string_view name : split(line.substr(0, equals), '|')) {
          names.push_back(comparable(name));
        }
        if (equals != std::string_view::npos) {
          // In "Cyprus = NICOSIA" the blank before the sign is at 6, so the capital starts at 9.
          for (const std::string& name : names) result[name].capital = line.substr(equals + 3);
        }
        // A line without a capital creates no map entry by itself; the entry comes with the first
        // area line below it, so a heading with neither would leave the country unknown.
        continue;
      }
      // The indent may be any number of blanks, but something must follow them: on a line of
      // blanks alone find_first_not_of gives npos, which remove_prefix must not be given.
      line.remove_prefix(line.find_first_not_of(' '));
      // Only the first blank separates the key from the towns, so SAN JUAN and NEW YORK,NY keep
      // theirs. A key therefore cannot contain a blank.
      const std::size_t blank = line.find(' ');
      Area area{std::string(line.substr(0, blank)), split(line.substr(blank + 1), '|')};
      // Every spelling gets its own copy of the area, so "USA" and "United States" find the same
      // towns.
      for (const std::string& name : names) {
        std::vector<Area>& areas = result[name].areas;
        // The area goes behind those of the same or a lower rank, so the list stays sorted by
        // key_rank() whatever the order of the lines, and lines of equal rank keep their order.
        // PT2 would stand before Brazil's digits even if it were written below them.
        auto at = areas.begin();
        while (at != areas.end() && key_rank(at->key) <= key_rank(area.key)) ++at;
        areas.insert(at, area);
      }
    }
    return result;
  }();
  return table;
}

using text::is_digit;
using text::is_upper;

}  // namespace

// Works in two passes: the first sorts the parts between slashes into a lone digit and the home
// part, the second finds digit and letter within the home part. W1AW/4 has the home W1AW and the
// lone digit 4, so it gives digit 4, letter A and part W1AW; VE3/W1AW has the home VE3 and gives
// digit 3 and no letter. Without a usable digit, digit and letter stay 0.
CallArea call_area(std::string_view call_text_in) {
  // The parts below are views into this string, so it has to stay alive until the function ends.
  const std::string call = call_text(call_text_in);
  CallArea area;
  const std::vector<std::string_view> parts = split(call, '/');
  // A lone digit after the call is where the station is.
  std::string_view lone;
  // Becomes the shortest part with a digit, the earlier one on a tie; parts without a digit, such
  // as P, are passed over.
  std::string_view home;
  for (const std::string_view part : parts) {
    if (part.size() == 1 && is_digit(part[0])) {
      // With several lone digits the last one counts.
      lone = part;
    } else if (part.find_first_of("0123456789") != std::string_view::npos &&
               (home.empty() || part.size() < home.size())) {
      // Of a call and a prefix (DL1ABC/F, VE3/W1AW), the prefix.
      home = part;
    }
  }
  // A copy, because home views the local string and the area outlives it. whereabouts() compares
  // it with the prefix keys.
  area.part = std::string(home);
  // Starts at 1 because the digit wanted is the first one that follows a letter; a digit that
  // opens the prefix is passed over: in 4X1AB the area digit is 1, not 4.
  for (std::size_t i = 1; i < home.size(); ++i) {
    if (is_digit(home[i]) && is_upper(home[i - 1])) {
      area.digit = home[i];
      // Further digits belong to the same number, so LU10AB has the digit 1 and the letter A.
      std::size_t after = i + 1;
      while (after < home.size() && is_digit(home[after])) ++after;
      // Stays 0 when no letter follows the digits, as in VE3, and then no "+" key can fit.
      if (after < home.size() && is_upper(home[after])) area.letter = home[after];
      // Only the first such digit counts, so a later one in the suffix cannot replace it.
      break;
    }
  }
  // The lone digit replaces only the digit; letter and part still come from the home part.
  // whereabouts() relies on this to see when digit and prefix disagree.
  if (!lone.empty()) area.digit = lone[0];
  return area;
}

// Looks up the country and takes the towns of the first area that fits the call. As the areas are
// sorted by key_rank(), the most particular key wins: PT2ABC in Brazil gets BRASILIA although the
// key 2 fits it too. Without a fitting area the capital is given with near set, and without a
// capital the towns stay empty, as they do for an unknown country.
Whereabouts whereabouts(std::string_view call, std::string_view country) {
  Whereabouts where;
  const auto found = entities().find(comparable(country));
  if (found == entities().end()) return where;
  // entities() returns a static map, so this reference and the views in it stay valid after the
  // return.
  const Entity& entity = found->second;
  const CallArea area = call_area(call);
  for (const Area& a : entity.areas) {
    bool fits = false;
    // The ranking that sorted the areas also tells how a key is compared, so a new form of key
    // needs both a rank and a case here.
    switch (key_rank(a.key)) {
      case 0:
        // The digit is compared too because a lone digit may have moved the station: VY2ABC/3 has
        // the part VY2ABC but the digit 3, so the key VY2 fails and the key 3 gives the towns from
        // TORONTO on.
        fits = area.part.starts_with(a.key) && area.digit == a.key.back();
        break;
      case 1:
        // For LU1DZ the letter is D, so "+D" fits and LA PLATA is among its towns.
        fits = area.letter != 0 && a.key[1] == area.letter;
        break;
      case 2:
        // A call without an area digit holds 0 here, not '0', so it fits no digit key.
        fits = area.digit == a.key[0];
        break;
      default:
        // The key "*" takes any call, so an area sorted behind it would not be reached.
        fits = true;
        break;
    }
    if (fits) {
      where.towns = a.towns;
      // near stays false, since these are towns the station can name as its own.
      return where;
    }
  }
  // Reached straight away for an entity written as "Name = CAPITAL", whose list of areas is empty.
  if (!entity.capital.empty()) {
    where.towns = {entity.capital};
    where.near = true;
  }
  return where;
}

// Gathers the towns of the areas and the capitals, then sorts them and removes duplicates. The
// views point into the built-in text and stay valid for the whole run. reading_lexicon() takes its
// town words from here.
std::vector<std::string_view> gazetteer_towns() {
  std::vector<std::string_view> towns;
  // An entity stands once under each of its spellings, so its towns come up again for each; the
  // removal of duplicates below takes care of them.
  for (const auto& [name, entity] : entities()) {
    for (const Area& area : entity.areas) {
      // BOSTON,MA is cut at 6 to BOSTON; without a comma find gives npos and substr keeps the
      // whole name.
      for (const std::string_view town : area.towns)
        towns.push_back(town.substr(0, town.find(',')));
    }
    if (!entity.capital.empty()) towns.push_back(entity.capital);
  }
  // std::unique drops only equal neighbours, so the list must be sorted first. Towns of the same
  // name in different states, such as PORTLAND,ME and PORTLAND,OR, become one entry.
  std::sort(towns.begin(), towns.end());
  // unique only moves the kept entries forward; erase cuts off what is left behind them.
  towns.erase(std::unique(towns.begin(), towns.end()), towns.end());
  return towns;
}

}  // namespace beeplo::qso
